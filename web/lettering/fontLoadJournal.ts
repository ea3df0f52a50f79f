// The crash journal of installed-font loads: the font being loaded right
// now, written (and committed) before its file is read and removed after,
// in IndexedDB, or in local storage where IndexedDB is missing or fails. An
// entry found at the next start names a font whose load took the page down.
//
//   await fontLoadJournal.write({ name, postScriptName });
//   try { ...load... } finally { await fontLoadJournal.clear(); }
//   for (const entry of await fontLoadJournal.take()) addFailedFont(entry);
import { readStored, removeStored, writeStored } from '../platform/storage';
import type { FailedFont } from '../platform/tabletFonts';

const DATABASE = 'tessa-line-system-font-load';
const STORE = 'journal';
const KEY = 'active';
export const JOURNAL_FALLBACK_KEY = 'tessa-line.active-system-font.v1';

export class FontLoadJournal {
  private database: Promise<IDBDatabase | null> | null = null;

  constructor(private readonly factory: () => IDBFactory | undefined = () => globalThis.indexedDB) {}

  async write(entry: FailedFont): Promise<void> {
    if (!(await this.change((store) => store.put(entry, KEY)))) writeStored(JOURNAL_FALLBACK_KEY, JSON.stringify(entry));
  }

  async clear(): Promise<void> {
    await this.change((store) => store.delete(KEY));
    removeStored(JOURNAL_FALLBACK_KEY);
  }

  /** The entries a load that never ended left in either place, as stored (the failed-font list checks them); both places are cleared. */
  async take(): Promise<unknown[]> {
    const found = [await this.read()];
    const text = readStored(JOURNAL_FALLBACK_KEY);
    if (text !== null) {
      try {
        found.push(JSON.parse(text));
      } catch {
        // A damaged entry names no font.
      }
    }
    await this.clear();
    return found.filter((entry) => entry !== null && entry !== undefined);
  }

  /** The database, opened once; null where IndexedDB is missing or fails to open. */
  private open(): Promise<IDBDatabase | null> {
    this.database ??= new Promise((resolve) => {
      try {
        const factory = this.factory();
        if (!factory) return resolve(null);
        const request = factory.open(DATABASE, 1);
        request.onupgradeneeded = () => request.result.createObjectStore(STORE);
        request.onsuccess = () => resolve(request.result);
        request.onerror = request.onblocked = () => resolve(null);
      } catch {
        resolve(null);
      }
    });
    return this.database;
  }

  /** Whether the change was committed: the strict durability asks that it be on disk before a load can take the page down. */
  private async change(edit: (store: IDBObjectStore) => void): Promise<boolean> {
    const db = await this.open();
    if (!db) return false;
    return new Promise((resolve) => {
      try {
        const tx = db.transaction(STORE, 'readwrite', { durability: 'strict' });
        edit(tx.objectStore(STORE));
        tx.oncomplete = () => resolve(true);
        tx.onerror = tx.onabort = () => resolve(false);
      } catch {
        resolve(false);
      }
    });
  }

  private async read(): Promise<unknown> {
    const db = await this.open();
    if (!db) return null;
    return new Promise((resolve) => {
      try {
        const request = db.transaction(STORE, 'readonly').objectStore(STORE).get(KEY);
        request.onsuccess = () => resolve(request.result ?? null);
        request.onerror = () => resolve(null);
      } catch {
        resolve(null);
      }
    });
  }
}

export const fontLoadJournal = new FontLoadJournal();
