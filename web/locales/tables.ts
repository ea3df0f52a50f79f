// The translation tables the page loads: one language at a time, each as a
// chunk of its own (a module per language in bundles/ gathers its folder), so
// start-up fetches only the language it shows and a switch fetches the new
// one once.
//
//   await loadTable('de');
//   loadedTables.de?.['common.cancel'];   // 'Abbrechen'
import type { LocaleCode, Messages } from './codes';

type Bundle = () => Promise<{ default: Readonly<Record<string, Messages>> }>;

const bundles: Readonly<Record<LocaleCode, Bundle>> = {
  de: () => import('./bundles/de'),
  en: () => import('./bundles/en'),
  es: () => import('./bundles/es'),
  fr: () => import('./bundles/fr'),
  pl: () => import('./bundles/pl'),
};

/** The tables loaded so far, by language. */
export const loadedTables: Partial<Record<LocaleCode, Messages>> = {};

const loading = new Map<LocaleCode, Promise<Messages>>();

/**
 * Loads a language's table, the union of its modules (merged in the order of
 * their paths, so the result does not depend on the bundler), once.
 */
export function loadTable(code: LocaleCode): Promise<Messages> {
  let table = loading.get(code);
  if (!table) {
    table = bundles[code]().then(({ default: modules }) => {
      const parts = Object.keys(modules)
        .sort()
        .map((path) => modules[path]!);
      return (loadedTables[code] = Object.freeze(Object.assign({}, ...parts)));
    });
    // A failed fetch may be tried again.
    table.catch(() => loading.delete(code));
    loading.set(code, table);
  }
  return table;
}
