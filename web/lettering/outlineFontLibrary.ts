// The outline fonts the user keeps: font files loaded for lettering and the
// favourite marks, in the shell's outline-font store. Calls reach the shell
// one after the other; before each, the one-time migration moves what an
// earlier version kept in the page's IndexedDB library into the store
// (shared while it runs; a failed font leaves it pending for the next call).
// Every change is mirrored for the font lists and announced to other windows.
//
//   const { favorites, saved, migrationPending } = await outlineFontLibrary.preferences();
//   await outlineFontLibrary.setFavorite('Anna Script', true, bytes);
import { invoke } from '../platform/ipc';
import { base64Bytes, decodeBytes } from '../platform/bytes';
import { writeStored } from '../platform/storage';
import { fontSizeAllowed } from './fontErrors';

export const FAVORITES_MIRROR_KEY = 'loomquill.fontFavorites.v1';
export const CHANGE_TOKEN_KEY = 'loomquill.outlineFontLibrary.v1';
export const CHANGED_EVENT = 'outline-fonts-changed';
const LEGACY_DATABASE = 'tessa-line-favorite-typefaces';
const MAX_FAVORITES = 4096;
const MAX_SAVED = 1024;
const MAX_BASE64 = 44_739_244;

export class OutlineFontStoreError extends Error {
  override readonly name = 'OutlineFontStoreError';
  constructor(readonly code: string) {
    super(code);
  }
}

export interface OutlinePreferences {
  readonly favorites: ReadonlySet<string>;
  readonly saved: ReadonlySet<string>;
  readonly migrationPending: boolean;
}

interface NativePreferences {
  readonly favorites: string[];
  readonly saved: string[];
  readonly legacyMigrated: boolean;
}

/** A name the store takes: a string, not blank, at most 1024 code units, no NUL. */
export const validFontName = (v: unknown): v is string => typeof v === 'string' && v.trim() !== '' && v.length <= 1024 && !v.includes('\0');

/** A preferences answer of the shell, checked: "font-preferences-invalid" otherwise. */
export function checkedPreferences(value: unknown): NativePreferences {
  const p = value as Partial<NativePreferences> | null;
  const names = (list: unknown, max: number) => Array.isArray(list) && list.length <= max && list.every(validFontName);
  if (!p || !names(p.favorites, MAX_FAVORITES) || !names(p.saved, MAX_SAVED) || typeof p.legacyMigrated !== 'boolean') {
    throw new OutlineFontStoreError('font-preferences-invalid');
  }
  return p as NativePreferences;
}

/** The font bytes of a base64 answer: "font-storage-size" beyond the limits. */
export function decodedFont(text: string): Uint8Array {
  if (text.length > MAX_BASE64) throw new OutlineFontStoreError('font-storage-size');
  const bytes = decodeBytes(text);
  if (!fontSizeAllowed(bytes.length)) throw new OutlineFontStoreError('font-storage-size');
  return bytes;
}

/** The earlier version's IndexedDB library: its saved names with a reader, and its favourites. */
export interface LegacyLibrary {
  readonly saved: readonly string[];
  readonly favorites: readonly string[];
  read(name: string): Promise<Uint8Array | null>;
}

const request = <T>(r: IDBRequest<T>) =>
  new Promise<T>((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error ?? new Error('font-storage-read'));
  });

function mirroredFavorites(): string[] {
  try {
    const value = JSON.parse(localStorage.getItem(FAVORITES_MIRROR_KEY) ?? 'null') as { names?: unknown } | null;
    return Array.isArray(value?.names) ? value.names.filter(validFontName) : [];
  } catch {
    return [];
  }
}

/**
 * Opens the earlier library without creating it; null when there is none.
 * A failure to open or read it is thrown, so the migration stays pending.
 */
export async function openLegacyLibrary(factory: IDBFactory | undefined = globalThis.indexedDB): Promise<LegacyLibrary | null> {
  if (!factory) return null;
  // A listing that fails tells nothing; the open below finds out.
  const existing = await factory.databases?.().catch(() => undefined);
  if (existing && !existing.some((d) => d.name === LEGACY_DATABASE)) return null;
  const db = await new Promise<IDBDatabase | null>((resolve, reject) => {
    const open = factory.open(LEGACY_DATABASE);
    let absent = false;
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => (absent ? resolve(null) : reject(open.error ?? new Error('font-storage-read')));
    // An earlier version's database has its stores; a new one is not made here,
    // and the aborted upgrade tells that there was none.
    open.onupgradeneeded = () => {
      absent = true;
      open.transaction?.abort();
    };
  });
  if (!db) return null;
  const stores = [...db.objectStoreNames];
  if (!stores.includes('fonts')) {
    db.close();
    return null;
  }
  const hasPreferences = stores.includes('preferences');
  const tx = db.transaction(hasPreferences ? ['fonts', 'preferences'] : ['fonts'], 'readonly');
  const saved = ((await request(tx.objectStore('fonts').getAllKeys())) as unknown[]).filter(validFontName);
  const record = hasPreferences ? ((await request(tx.objectStore('preferences').get('favorites'))) as { names?: unknown } | undefined) : undefined;
  let favorites: string[];
  if (Array.isArray(record?.names)) favorites = record.names.filter(validFontName);
  else {
    // The earlier design made every saved font a favourite until favourites
    // were kept apart; the list is kept so that it is worked out only once.
    favorites = [...new Set([...mirroredFavorites(), ...saved])];
    if (hasPreferences) await writeFavoritesRecord(db, favorites);
  }
  return {
    saved,
    favorites,
    async read(name) {
      const value = await request(db.transaction('fonts', 'readonly').objectStore('fonts').get(name));
      if (value instanceof ArrayBuffer) return new Uint8Array(value);
      if (value instanceof Blob) return new Uint8Array(await value.arrayBuffer());
      return null;
    },
  };
}

/** Writes the earlier library's favourites record; a failed write is thrown. */
function writeFavoritesRecord(db: IDBDatabase, names: readonly string[]): Promise<void> {
  return new Promise((resolve, reject) => {
    const tx = db.transaction('preferences', 'readwrite');
    tx.objectStore('preferences').put({ version: 1, names: [...names] }, 'favorites');
    tx.oncomplete = () => resolve();
    tx.onerror = tx.onabort = () => reject(tx.error ?? new Error('font-storage-write'));
  });
}

export type Invoke = <T>(command: string, args?: object) => Promise<T>;

export class OutlineFontLibrary {
  private chain: Promise<unknown> = Promise.resolve();
  private migration: Promise<boolean> | null = null;

  constructor(
    private readonly call: Invoke = invoke,
    private readonly legacy: () => Promise<LegacyLibrary | null> = openLegacyLibrary,
  ) {}

  preferences(): Promise<OutlinePreferences> {
    return this.queued(async (pending) => {
      const p = checkedPreferences(await this.call('outline_font_preferences'));
      return { favorites: new Set(p.favorites), saved: new Set(p.saved), migrationPending: pending };
    });
  }

  /** The stored font's bytes, or null when it is not saved. */
  readFont(name: string): Promise<Uint8Array | null> {
    return this.queued(async () => {
      const text = await this.call<string | null>('outline_font_read', { name });
      return text === null ? null : decodedFont(text);
    });
  }

  saveFont(name: string, bytes: Uint8Array): Promise<OutlinePreferences> {
    return this.write({ name, data: base64Bytes(bytes) });
  }

  /** Marks or unmarks a favourite; with bytes, the file is stored in the same step. */
  setFavorite(name: string, favorite: boolean, bytes?: Uint8Array): Promise<OutlinePreferences> {
    return this.write({ name, favorite, ...(bytes && { data: base64Bytes(bytes) }) });
  }

  private write(args: { name: string; data?: string; favorite?: boolean }): Promise<OutlinePreferences> {
    return this.queued(async (pending) => {
      const p = checkedPreferences(await this.call('outline_font_write', args));
      announce(p.favorites);
      return { favorites: new Set(p.favorites), saved: new Set(p.saved), migrationPending: pending };
    });
  }

  /** Runs after the calls before it and after the migration; the body learns whether the migration is still pending. */
  private queued<T>(body: (migrationPending: boolean) => Promise<T>): Promise<T> {
    const run = this.chain.then(async () => body(await this.migrate()));
    this.chain = run.catch(() => undefined);
    return run;
  }

  /** True while fonts of the earlier library still wait to move. */
  private migrate(): Promise<boolean> {
    this.migration ??= this.runMigration().finally(() => (this.migration = null));
    return this.migration;
  }

  private async runMigration(): Promise<boolean> {
    const start = checkedPreferences(await this.call('outline_font_preferences'));
    if (start.legacyMigrated) return false;
    // Only a library that does not exist counts as empty: one that fails to
    // open or read is tried again later, never marked as moved.
    let legacy: LegacyLibrary | null;
    try {
      legacy = await this.legacy();
    } catch {
      return true;
    }
    const favorites = legacy?.favorites ?? [];
    // Any step that fails leaves the migration pending; the store call goes on.
    try {
      await this.call('outline_font_migrate', { favorites, complete: false });
      let failed = false;
      for (const name of legacy?.saved ?? []) {
        if (start.saved.includes(name)) continue;
        try {
          const bytes = await legacy!.read(name);
          if (!bytes) throw new Error('missing');
          await this.call('outline_font_write', { name, data: base64Bytes(bytes), legacy: true });
        } catch {
          failed = true;
        }
      }
      if (failed) return true;
      await this.call('outline_font_migrate', { favorites, complete: true });
      return false;
    } catch {
      return true;
    }
  }
}

/** The favourites mirror, the change token for other windows and the event for this one. */
function announce(favorites: readonly string[]) {
  writeStored(FAVORITES_MIRROR_KEY, JSON.stringify({ version: 1, names: favorites }));
  writeStored(CHANGE_TOKEN_KEY, `${Date.now()}:${Math.random()}`);
  if (typeof dispatchEvent === 'function') dispatchEvent(new Event(CHANGED_EVENT));
}

export const outlineFontLibrary = new OutlineFontLibrary();
