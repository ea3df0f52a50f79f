// The interface languages: their codes, their names and the form of a table.
// The tables themselves are in one folder per language (see index.ts and tables.ts).

/** The interface languages, in the order the language choosers list them. */
export const localeCodes = ['de', 'en', 'es', 'fr', 'pl'] as const;

export type LocaleCode = (typeof localeCodes)[number];

/** Each language's name, written in that language. */
export const localeNames: Readonly<Record<LocaleCode, string>> = {
  de: 'Deutsch',
  en: 'English',
  es: 'Español',
  fr: 'Français',
  pl: 'Polski',
};

export type Messages = Readonly<Record<string, string>>;

export function isLocaleCode(value: unknown): value is LocaleCode {
  return typeof value === 'string' && (localeCodes as readonly string[]).includes(value);
}
