// The translation tables the page loads: one language at a time, each as a
// chunk of its own (the build groups a folder's modules into one), so start-up
// fetches only the language it shows and a switch fetches the new one once.
//
//   await loadTable('de');
//   loadedTables.de?.['common.cancel'];   // 'Abbrechen'
import { tableModule, type LocaleCode, type Messages } from './codes';

const modules = import.meta.glob<Messages>(['./*/*.ts', '!./**/*.test.ts'], { import: 'default' });

/** The tables loaded so far, by language. */
export const loadedTables: Partial<Record<LocaleCode, Messages>> = {};

const loading = new Map<LocaleCode, Promise<Messages>>();

/**
 * Loads a language's table, the union of its modules (merged in the order of
 * their paths, so the result does not depend on the bundler), once. A language
 * without a folder has an empty table, so the lookup falls back for it.
 */
export function loadTable(code: LocaleCode): Promise<Messages> {
  let table = loading.get(code);
  if (!table) {
    const paths = Object.keys(modules)
      .filter((path) => tableModule(path)?.folder === code)
      .sort();
    table = Promise.all(paths.map((path) => modules[path]!())).then((parts) => (loadedTables[code] = Object.freeze(Object.assign({}, ...parts))));
    // A failed fetch may be tried again.
    table.catch(() => loading.delete(code));
    loading.set(code, table);
  }
  return table;
}
