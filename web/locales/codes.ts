// The interface languages: their codes, their names and the form of a table.
// The tables themselves are in one folder per language (see index.ts).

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

/** The folder and area of a table module's path (`./de/account.ts`), or null for another file. */
export function tableModule(path: string): { readonly folder: LocaleCode; readonly area: string } | null {
  const [, folder, area] = /^\.\/([^/]+)\/([^/]+)\.ts$/.exec(path) ?? [];
  return folder && area && isLocaleCode(folder) ? { folder, area } : null;
}
