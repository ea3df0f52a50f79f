// Every translation table of the interface, bundled at once: for the checks
// of the tables and for tests. The page itself loads one language at a time
// (tables.ts).
//
// Each language has a folder named by its code, holding one module per area
// (`de/account.ts`, `en/account.ts`, ...); a module's default export is a flat
// map from key to text. A key belongs to exactly one module, so the merge
// order never decides a text; the modules are still merged in the order of
// their paths so that the result does not depend on the bundler.
//
//   import { translations } from '.';
//   translations.de['common.cancel'];  // 'Abbrechen'
import { isLocaleCode, localeCodes, type LocaleCode, type Messages } from './codes';

export { isLocaleCode, localeCodes, localeNames, type LocaleCode, type Messages } from './codes';

const bundled = import.meta.glob<Messages>(['./*/*.ts', '!./**/*.test.ts'], {
  eager: true,
  import: 'default',
});

/** The folder and area of a table module's path (`./de/account.ts`), or null for another file. */
function tableModule(path: string): { readonly folder: LocaleCode; readonly area: string } | null {
  const [, folder, area] = /^\.\/([^/]+)\/([^/]+)\.ts$/.exec(path) ?? [];
  return folder && area && isLocaleCode(folder) ? { folder, area } : null;
}

/** Each language's modules by area name (`moduleTables.en.account`), for review and checks. */
export const moduleTables: Readonly<Record<LocaleCode, Readonly<Record<string, Messages>>>> = (() => {
  const tables = Object.fromEntries(localeCodes.map((code) => [code, {}])) as Record<LocaleCode, Record<string, Messages>>;
  for (const path of Object.keys(bundled).sort()) {
    const module = tableModule(path);
    if (module) tables[module.folder][module.area] = Object.freeze({ ...bundled[path] });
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
