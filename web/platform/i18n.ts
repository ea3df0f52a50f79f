// The page's localisation runtime over the real translation tables.
//
//   import { translate, t, setLocale } from './i18n';
//   translate('crash.title');          // in code
//   {$t('crash.title')}                // in components, follows locale changes
import { translations } from '../locales';
import { createLocalization, startupLocale } from './localization';

export { localeCodes, localeNames, type LocaleCode } from '../locales';

const l10n = createLocalization(translations, startupLocale());

export const { locale, t, translate, currentLocale, setLocale, setLocaleFromTablet, onLocaleChosen, formatNumber, formatInteger } = l10n;
