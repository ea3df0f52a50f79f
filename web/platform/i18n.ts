// The page's localisation runtime over the real translation tables, which
// load a language at a time: start-up awaits `tablesReady` before it shows
// any text, and a change of language shows once the new table is in.
//
//   import { translate, t, setLocale } from './i18n';
//   await tablesReady;
//   translate('crash.title');          // in code
//   {$t('crash.title')}                // in components, follows locale changes
import { loadedTables, loadTable } from '../locales/tables';
import { createLocalization, startupLocale } from './localization';

export { localeCodes, localeNames, type LocaleCode } from '../locales/codes';

const l10n = createLocalization(loadedTables, startupLocale(), loadTable);

export const { locale, t, translate, currentLocale, setLocale, setLocaleFromTablet, onLocaleChosen, formatNumber, formatInteger } = l10n;

/** The start-up language's table has loaded. */
export const tablesReady: Promise<unknown> = loadTable(currentLocale());

/** The current language's own text for the key, or null: no fallback to another language or the key. */
export const ownText = (key: string): string | null => loadedTables[currentLocale()]?.[key] ?? null;
