// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from 'vitest';
import { OutlineFontLibrary, openLegacyLibrary, type LegacyLibrary } from './outlineFontLibrary';
import { fontStitchMode, setFontStitchMode, STITCH_MODES_KEY, storedStitchModes } from './stitchModePreference';
import { findCandidate, type SystemFontCandidate } from './systemFonts';
import { editTarget, groupFonts, outlineEdit, styleFromName } from './textDialogRules';

beforeEach(() => localStorage.clear());

const candidate = (fullName: string, family = fullName, style = ''): SystemFontCandidate => ({
  fullName,
  family,
  postscriptName: fullName.replace(/\s/g, ''),
  style,
  bytes: async () => new Uint8Array(),
});

describe('the font groups of the dialog', () => {
  const system = [candidate('DejaVu Sans'), candidate('DejaVu Sans Bold', 'DejaVu Sans'), candidate('Liberation Sans')];
  const loaded = [{ name: 'Anna Script' }, { name: 'DejaVu Sans' }];

  it('puts favourites first, loaded fonts apart from installed ones, and an unknown current font as remembered', () => {
    const groups = groupFonts(loaded, system, 'Gone Grotesk', '', new Set(['Liberation Sans', 'Lost Font']));
    expect(groups.favorites).toEqual(['Liberation Sans']);
    expect(groups.unavailableFavorites).toEqual(['Lost Font']);
    expect(groups.loaded.map((f) => f.name)).toEqual(['Anna Script']);
    expect(groups.system.map((c) => c.fullName)).toEqual(['DejaVu Sans', 'DejaVu Sans Bold']);
    expect(groups.remembered).toBe('Gone Grotesk');
  });

  it.each([
    { query: 'dejavu-sans', expected: ['DejaVu Sans', 'DejaVu Sans Bold'] },
    { query: 'DEJAVU_SANSBOLD', expected: ['DejaVu Sans Bold'] },
    { query: 'zzz', expected: [] },
  ])('filters "$query" without case, spaces, "_" or "-"', ({ query, expected }) => {
    expect(groupFonts([], system, '', query, new Set()).system.map((c) => c.fullName)).toEqual(expected);
  });

  it.each([
    { name: 'DejaVu Sans', found: 'DejaVu Sans' },
    { name: ' dejavusansbold ', found: 'DejaVu Sans Bold' },
    { name: 'liberation sans', found: 'Liberation Sans' },
    { name: 'Arial', found: undefined },
  ])('finds "$name"', ({ name, found }) => expect(findCandidate(system, name)?.fullName).toBe(found));

  it.each([
    { name: 'Roboto Black Italic', style: { weight: 900, italic: true } },
    { name: 'Open Sans SemiBold', style: { weight: 700, italic: false } },
    { name: 'Lato Light', style: { weight: 300, italic: false } },
    { name: 'Noto Sans Kursiv', style: { weight: 400, italic: true } },
  ])('reads the look of "$name" from its name', ({ name, style }) => expect(styleFromName(name)).toEqual(style));
});

describe('what the dialog edits and how', () => {
  const project = {
    objects: [{ id: 'a', genId: 't' }, { id: 'b', genId: 't' }, { id: 'c', genId: 's' }, { id: 'd' }],
    generators: { t: { kind: 'text', text: 'ab' }, s: { kind: 'shape' } },
  } as never;

  it.each([
    { selection: ['a', 'b'], target: 't' },
    { selection: ['a', 'd'], target: null },
    { selection: ['c'], target: null },
    { selection: [], target: null },
  ])('selection $selection edits $target', ({ selection, target }) => expect(editTarget(project, selection)?.genId ?? null).toBe(target));

  it('an edit carries the mode only when the text had one or the user changed it', () => {
    const draft = { text: 'x', fontName: 'F', heightMm: 30, letterSpacingMm: 0, glyphAliases: {}, stitchMode: 'fill' as const, modeChanged: false };
    const plain = { genId: 't', generator: { kind: 'text' } as never };
    expect(outlineEdit(plain, draft)).not.toHaveProperty('stitchMode');
    expect(outlineEdit(plain, { ...draft, modeChanged: true })).toMatchObject({ stitchMode: 'fill', heightMm: 30 });
    expect(outlineEdit({ genId: 's', generator: { kind: 'stitch-text' } as never }, draft)).toMatchObject({ kind: 'text', stitchMode: 'fill' });
  });
});

describe('the stitch mode kept per font', () => {
  it('keeps a mode per font and drops entries it cannot use', () => {
    expect(setFontStitchMode('DejaVu Sans', 'fill')).toBe(true);
    expect(fontStitchMode('DejaVu Sans')).toBe('fill');
    localStorage.setItem(STITCH_MODES_KEY, JSON.stringify({ version: 1, entries: [['  ', 'fill'], ['A', 'zigzag'], ['B', 'satin-contour'], 'junk'] }));
    expect([...storedStitchModes()]).toEqual([['B', 'satin-contour']]);
    localStorage.setItem(STITCH_MODES_KEY, '{not json');
    expect(storedStitchModes().size).toBe(0);
  });
});

describe('the outline-font store client', () => {
  /** The shell's store as a small fake that records the calls. */
  function shell(legacyMigrated = false) {
    const state = { favorites: [] as string[], saved: [] as string[], legacyMigrated };
    const calls: [string, Record<string, unknown>][] = [];
    const call = async <T>(command: string, args: Record<string, unknown> = {}): Promise<T> => {
      calls.push([command, args]);
      if (command === 'outline_font_write') {
        if (args.data && !state.saved.includes(args.name as string)) state.saved.push(args.name as string);
        if (args.favorite === true) state.favorites.push(args.name as string);
      }
      if (command === 'outline_font_migrate') {
        for (const n of args.favorites as string[]) if (!state.favorites.includes(n)) state.favorites.push(n);
        if (args.complete) state.legacyMigrated = true;
      }
      if (command === 'outline_font_read') return null as T;
      return { ...state, favorites: [...state.favorites].sort(), saved: [...state.saved].sort() } as T;
    };
    return { state, calls, call };
  }
  const legacy =
    (read: LegacyLibrary['read']): (() => Promise<LegacyLibrary>) =>
    async () => ({ saved: ['Old A', 'Old B'], favorites: ['Old A'], read });

  it('moves the earlier library over once, then answers from the store', async () => {
    const s = shell();
    const library = new OutlineFontLibrary(
      s.call as never,
      legacy(async () => new Uint8Array(20)),
    );
    const p = await library.preferences();
    expect(p).toMatchObject({ migrationPending: false });
    expect([...p.saved]).toEqual(['Old A', 'Old B']);
    expect([...p.favorites]).toEqual(['Old A']);
    expect(s.calls.filter(([c]) => c === 'outline_font_write').every(([, a]) => a.legacy === true)).toBe(true);
    const before = s.calls.length;
    await library.preferences();
    expect(s.calls.slice(before).map(([c]) => c)).toEqual(['outline_font_preferences', 'outline_font_preferences']);
  });

  it('a font that cannot be moved, or a migrate call that fails, leaves the migration pending and the call answered', async () => {
    const cases: [string, LegacyLibrary['read'], (args: Record<string, unknown>) => boolean][] = [
      ['a font that cannot be read', async (name) => (name === 'Old B' ? null : new Uint8Array(20)), () => false],
      ['the first migrate call', async () => new Uint8Array(20), (a) => a.complete === false],
      ['the last migrate call', async () => new Uint8Array(20), (a) => a.complete === true],
    ];
    for (const [what, read, failing] of cases) {
      const s = shell();
      const call = async (command: string, args: Record<string, unknown> = {}) => {
        if (command === 'outline_font_migrate' && failing(args)) throw new Error('font-storage-write');
        return s.call(command, args);
      };
      const library = new OutlineFontLibrary(call as never, legacy(read));
      expect((await library.preferences()).migrationPending, what).toBe(true);
      expect(s.state.legacyMigrated, what).toBe(false);
    }
  });

  it('an earlier library that cannot be opened or read leaves the migration pending, and the next call tries again', async () => {
    const s = shell();
    const readable = legacy(async () => new Uint8Array(20));
    let opens = 0;
    const library = new OutlineFontLibrary(s.call as never, async () => {
      if (opens++ === 0) throw new DOMException('The database could not be opened', 'UnknownError');
      return readable();
    });
    expect((await library.preferences()).migrationPending).toBe(true);
    expect(s.state.legacyMigrated).toBe(false);
    expect(s.calls.some(([c]) => c === 'outline_font_migrate')).toBe(false);
    const p = await library.preferences();
    expect(p.migrationPending).toBe(false);
    expect([...p.saved]).toEqual(['Old A', 'Old B']);
    expect(s.state.legacyMigrated).toBe(true);
  });

  /** An IndexedDB holding the earlier library's stores, or failing to open; answers come a task later, as in a browser. */
  function fakeIndexedDB(stores: Record<string, Map<string, unknown>> | null, listing: 'lists' | 'fails') {
    const answer = (result: unknown, ok = true) => {
      const r = { result, error: ok ? null : new DOMException('failed', 'UnknownError') } as Record<string, unknown>;
      setTimeout(() => (r[ok ? 'onsuccess' : 'onerror'] as () => void)());
      return r;
    };
    const db = {
      objectStoreNames: Object.keys(stores ?? {}),
      close() {},
      transaction() {
        const tx: Record<string, unknown> = {
          objectStore: (name: string) => ({
            getAllKeys: () => answer([...stores![name]!.keys()]),
            get: (key: string) => answer(stores![name]!.get(key)),
            put: (value: unknown, key: string) => {
              stores![name]!.set(key, value);
              setTimeout(() => (tx.oncomplete as () => void)());
            },
          }),
        };
        return tx;
      },
    };
    return {
      databases: async () => {
        if (listing === 'fails') throw new DOMException('listing failed', 'UnknownError');
        return stores ? [{ name: 'tessa-line-favorite-typefaces' }] : [];
      },
      open: () => answer(db, stores !== null),
    } as unknown as IDBFactory;
  }

  it('a failed database listing is not taken for no earlier library', async () => {
    const unopenable = new OutlineFontLibrary(shell().call as never, () => openLegacyLibrary(fakeIndexedDB(null, 'fails')));
    expect((await unopenable.preferences()).migrationPending).toBe(true);
    const fonts = new Map([['Old A', new ArrayBuffer(20)]]);
    const s = shell();
    const library = new OutlineFontLibrary(s.call as never, () => openLegacyLibrary(fakeIndexedDB({ fonts, preferences: new Map() }, 'fails')));
    expect([...(await library.preferences()).saved]).toEqual(['Old A']);
    expect(s.state.legacyMigrated).toBe(true);
  });

  it('an earlier library without a favourites record gets one from the mirror and every saved font', async () => {
    localStorage.setItem('loomquill.fontFavorites.v1', JSON.stringify({ version: 1, names: ['Mirrored'] }));
    const preferences = new Map<string, unknown>();
    const legacy = await openLegacyLibrary(fakeIndexedDB({ fonts: new Map([['Old A', new ArrayBuffer(20)]]), preferences }, 'lists'));
    expect([...legacy!.favorites]).toEqual(['Mirrored', 'Old A']);
    expect(preferences.get('favorites')).toEqual({ version: 1, names: ['Mirrored', 'Old A'] });
  });

  it('refuses a preferences answer of the wrong shape', async () => {
    const library = new OutlineFontLibrary((async () => ({ favorites: 'x', saved: [], legacyMigrated: true })) as never, async () => null);
    await expect(library.preferences()).rejects.toThrow('font-preferences-invalid');
  });

  it('a favourite change is mirrored for the font lists and announced', async () => {
    const s = shell(true);
    const library = new OutlineFontLibrary(s.call as never, async () => null);
    let announced = 0;
    addEventListener('outline-fonts-changed', () => announced++);
    await library.setFavorite('Anna', true, new Uint8Array(16));
    expect(JSON.parse(localStorage.getItem('loomquill.fontFavorites.v1')!)).toEqual({ version: 1, names: ['Anna'] });
    expect(announced).toBe(1);
    expect(s.calls.at(-1)).toEqual(['outline_font_write', { name: 'Anna', favorite: true, data: 'AAAAAAAAAAAAAAAAAAAAAA==' }]);
  });
});
