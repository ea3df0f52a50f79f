// The localisation runtime: locale choice, the translation function and
// number formats over a set of translation tables.
//
// `createLocalization` builds one runtime over the tables it is given; the
// page uses the one in i18n.ts over the real tables, which load a language
// at a time, tests build their own over small fixtures. With a loader, a
// language whose table is not in yet becomes current once it has loaded, so
// no frame shows the keys.
//
//   const l10n = createLocalization(tables, 'de', loadTable);
//   l10n.translate('project.opened', { name: 'Rose' });   // current, en, de, key
//   l10n.setLocale('fr');

import { derived, writable, type Readable } from 'svelte/store';
import { isLocaleCode, type LocaleCode } from '../locales/codes';
import { readStored, removeStored, writeStored } from './storage';

type Locale = LocaleCode;

/** The Intl locale each interface language formats its numbers with. */
export const NUMBER_LOCALES: Readonly<Record<Locale, string>> = {
  de: 'de-DE',
  en: 'en-US',
  es: 'es-ES',
  fr: 'fr-FR',
  pl: 'pl-PL',
};

export const LOCALE_KEY = 'loomquill.locale';

/** One table per language: key to text. */
export type TranslationTables = Readonly<Partial<Record<Locale, Readonly<Record<string, string>>>>>;
export type TranslationVars = Readonly<Record<string, unknown>>;
export type Translate = (key: string, vars?: TranslationVars) => string;

/**
 * The start-up locale: a supported stored choice, else the first browser
 * language whose primary subtag is supported, else English.
 */
export function chooseLocale(stored: string | null, browserLanguages: readonly string[]): Locale {
  if (isLocaleCode(stored)) return stored;
  for (const language of browserLanguages) {
    const primary = language.toLowerCase().split('-')[0];
    if (isLocaleCode(primary)) return primary;
  }
  return 'en';
}

/** The browser's preferred languages, or its single language when the list is empty. */
export function browserLanguages(nav: Pick<Navigator, 'languages' | 'language'> | undefined = globalThis.navigator): string[] {
  if (!nav) return [];
  if (nav.languages?.length) return [...nav.languages];
  return nav.language ? [nav.language] : [];
}

/** Replaces every "{name}" with the value's text; unknown placeholders stay. */
export function fillPlaceholders(text: string, vars: TranslationVars): string {
  let out = text;
  for (const [name, value] of Object.entries(vars)) out = out.replaceAll(`{${name}}`, String(value));
  return out;
}

function setDocumentLanguage(code: Locale): void {
  const root = globalThis.document?.documentElement;
  if (root) root.lang = code;
}

export interface Localization {
  /** The current locale; subscribers re-render when it changes. */
  readonly locale: Readable<Locale>;
  /** The translation function, re-published with every locale change (`$t('key')` in components). */
  readonly t: Readable<Translate>;
  readonly translate: Translate;
  currentLocale(): Locale;
  /** The user's choice: stored, then made current. */
  setLocale(code: Locale): void;
  /** The tablet's language: stored only when it was chosen explicitly; the change hook is not called. */
  setLocaleFromTablet(code: Locale, explicit: boolean): void;
  /** Registers the hook every `setLocale` calls (the tablet-language synchronisation). */
  onLocaleChosen(hook: ((code: Locale) => void) | null): void;
  /** Text with at most `digits` fraction digits, none forced, in the locale's number format. */
  formatNumber(value: number, digits?: number): string;
  formatInteger(value: number): string;
}

/** Loads a language's table into the tables the runtime reads. */
export type TableLoader = (code: Locale) => Promise<unknown>;

export function createLocalization(tables: TranslationTables, initial: Locale, load?: TableLoader): Localization {
  let current = initial;
  /** The language asked for last: a table that arrives after a later choice does not make its language current. */
  let wanted = initial;
  let changeHook: ((code: Locale) => void) | null = null;
  const locale = writable<Locale>(initial);
  const formatters = new Map<string, Intl.NumberFormat>();
  setDocumentLanguage(initial);

  const translate: Translate = (key, vars) => {
    const text = tables[current]?.[key] ?? tables.en?.[key] ?? tables.de?.[key] ?? key;
    return vars ? fillPlaceholders(text, vars) : text;
  };

  const show = (code: Locale) => {
    if (code !== wanted || code === current) return;
    current = code;
    setDocumentLanguage(code);
    locale.set(code);
  };
  const makeCurrent = (code: Locale) => {
    wanted = code;
    if (!load || tables[code]) return show(code);
    // A table that fails to load leaves the language as it was.
    load(code).then(
      () => show(code),
      () => undefined,
    );
  };

  const formatNumber = (value: number, digits = 1) => {
    const id = `${current}|${digits}`;
    let formatter = formatters.get(id);
    if (!formatter) {
      formatter = new Intl.NumberFormat(NUMBER_LOCALES[current], { minimumFractionDigits: 0, maximumFractionDigits: digits });
      formatters.set(id, formatter);
    }
    return formatter.format(value);
  };

  return {
    locale: { subscribe: locale.subscribe },
    t: derived(locale, () => translate),
    translate,
    currentLocale: () => current,
    setLocale(code) {
      writeStored(LOCALE_KEY, code);
      changeHook?.(code);
      makeCurrent(code);
    },
    setLocaleFromTablet(code, explicit) {
      if (explicit) writeStored(LOCALE_KEY, code);
      else removeStored(LOCALE_KEY);
      makeCurrent(code);
    },
    onLocaleChosen(hook) {
      changeHook = hook;
    },
    formatNumber,
    formatInteger: (value) => formatNumber(value, 0),
  };
}

/** The locale the page starts in, from storage and the browser. */
export function startupLocale(): Locale {
  return chooseLocale(readStored(LOCALE_KEY), browserLanguages());
}
