// The translation tables of the interface, one per language.
//
// Each language has a folder named by its code, holding one module per area
// (`de/account.ts`, `en/account.ts`, ...); a module's default export is a flat
// map from key to text. Every module of every folder is bundled here and merged
// once, when this module loads, so switching the language loads nothing. A key
// belongs to exactly one module, so the merge order never decides a text; the
// modules are still merged in the order of their paths so that the result does
// not depend on the bundler.
//
//   import { translations } from '.';
//   translations.de['common.cancel'];  // 'Abbrechen'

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

const bundled = import.meta.glob<Messages>(['./*/*.ts', '!./**/*.test.ts'], {
  eager: true,
  import: 'default',
});

/** Each language's modules by area name (`moduleTables.en.account`), for review and checks. */
export const moduleTables: Readonly<Record<LocaleCode, Readonly<Record<string, Messages>>>> = (() => {
  const tables = Object.fromEntries(localeCodes.map((code) => [code, {}])) as Record<LocaleCode, Record<string, Messages>>;
  for (const path of Object.keys(bundled).sort()) {
    const [, folder, area] = /^\.\/([^/]+)\/([^/]+)\.ts$/.exec(path) ?? [];
    if (!folder || !area || !isLocaleCode(folder)) continue;
    tables[folder][area] = Object.freeze({ ...bundled[path] });
  }
  return tables;
})();

/**
 * Each language's whole table, the union of its modules. A language whose
 * folder is missing has an empty table, so the lookup falls back for it.
 */
export const translations: Readonly<Record<LocaleCode, Messages>> = Object.fromEntries(
  localeCodes.map((code) => [code, Object.freeze(Object.assign({}, ...Object.values(moduleTables[code])))]),
) as Record<LocaleCode, Messages>;

export function isLocaleCode(value: unknown): value is LocaleCode {
  return typeof value === 'string' && (localeCodes as readonly string[]).includes(value);
}
