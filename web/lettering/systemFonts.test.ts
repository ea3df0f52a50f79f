// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../platform/platform', async (real) => ({ ...(await real<object>()), isShell: () => true, isTablet: () => false }));
vi.mock('../platform/bridge', () => ({
  listSystemFontsNative: async () => [
    { name: 'Broken Sans', family: 'Broken Sans', path: '/fonts/broken.ttf' },
    { name: 'Plain Sans', family: 'Plain Sans', path: '/fonts/plain.ttf' },
  ],
  readSystemFontNative: async () => new Uint8Array(4),
}));

const { systemFonts, SystemFonts } = await import('./systemFonts');
const { FontLoadJournal, JOURNAL_FALLBACK_KEY: JOURNAL_KEY } = await import('./fontLoadJournal');
const names = async (force = false, retry = false) => (await systemFonts.list(force, retry)).map((c) => c.fullName);

beforeEach(() => localStorage.clear());

/** An IndexedDB whose requests answer, and transactions commit, a task later, as in a browser; `failing`: every open fails. */
function fakeIndexedDB(failing = false) {
  type Handlers = Record<string, ((...args: unknown[]) => void) | unknown>;
  const call = (r: Handlers, name: string) => (r[name] as (() => void) | undefined)?.();
  const stores = new Map<string, Map<string, unknown>>();
  const later = (f: () => void) => setTimeout(f);
  const db = {
    createObjectStore: (name: string) => stores.set(name, new Map()),
    transaction: (name: string) => {
      const store = stores.get(name)!;
      const tx: Handlers = {};
      const request = (answer: () => unknown) => {
        const r: Handlers = {};
        later(() => {
          r.result = answer();
          call(r, 'onsuccess');
          later(() => call(tx, 'oncomplete'));
        });
        return r;
      };
      tx.objectStore = () => ({
        put: (value: unknown, key: string) => request(() => void store.set(key, value)),
        get: (key: string) => request(() => store.get(key)),
        delete: (key: string) => request(() => void store.delete(key)),
      });
      return tx;
    },
  };
  const factory = {
    open: () => {
      const r: Handlers = {};
      later(() => {
        if (failing) return call(r, 'onerror');
        r.result = db;
        if (stores.size === 0) call(r, 'onupgradeneeded');
        call(r, 'onsuccess');
      });
      return r;
    },
  };
  return { factory: factory as unknown as IDBFactory, stores };
}

describe('the crash journal of font loads', () => {
  const broken = { name: 'Broken Sans', postScriptName: 'Broken Sans' };

  it('keeps the loading font in IndexedDB, and in local storage where IndexedDB fails; the next start finds it once', async () => {
    for (const failing of [false, true]) {
      const { factory, stores } = fakeIndexedDB(failing);
      await new FontLoadJournal(() => factory).write(broken);
      expect(stores.get('journal')?.get('active') ?? null).toEqual(failing ? null : broken);
      expect(localStorage.getItem(JOURNAL_KEY) !== null).toBe(failing);
      // The application ended during the load: the next run's journal names the font, then forgets it.
      const next = new FontLoadJournal(() => factory);
      expect(await next.take()).toEqual([broken]);
      expect(await next.take()).toEqual([]);
      expect(localStorage.getItem(JOURNAL_KEY)).toBeNull();
    }
  });

  it('hides a font whose load the last run did not live through', async () => {
    const { factory } = fakeIndexedDB();
    await new FontLoadJournal(() => factory).write(broken);
    const fonts = new SystemFonts(new FontLoadJournal(() => factory));
    expect((await fonts.list(true)).map((c) => c.fullName)).toEqual(['Plain Sans']);
    expect((await fonts.list(true, true)).map((c) => c.fullName)).toEqual(['Broken Sans', 'Plain Sans']);
  });
});

describe('the installed fonts', () => {
  it('hide a font whose load the application did not live through, and one that failed, until the user retries', async () => {
    // The journal names the font that was loading when the application ended.
    localStorage.setItem(JOURNAL_KEY, JSON.stringify({ name: 'Broken Sans', postScriptName: 'Broken Sans' }));
    expect(await names()).toEqual(['Plain Sans']);
    expect(localStorage.getItem(JOURNAL_KEY)).toBeNull();
    expect(await names(true)).toEqual(['Plain Sans']);
    expect(await names(true, true)).toEqual(['Broken Sans', 'Plain Sans']);

    // A load that fails (four bytes are no font) marks the font failed and clears the journal.
    const [, plain] = await systemFonts.list();
    await expect(systemFonts.load(plain!, new Set())).rejects.toThrow();
    expect(localStorage.getItem(JOURNAL_KEY)).toBeNull();
    expect(await names()).toEqual(['Broken Sans']);
    await expect(systemFonts.load(plain!, new Set())).rejects.toMatchObject({ code: 'font-file-unavailable' });
  });
});
