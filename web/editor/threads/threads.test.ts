import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { mergePaletteColors } from '../../document/colors';
import type { PaletteEntry } from '../../document/model';
import { loadTestEngine } from '../../document/testing/engine';
import { MemoryStorage } from '../../platform/testing/memoryStorage';
import { CATALOGS, catalogEntries, loadCatalog, type ApprovedCatalog } from './catalogRegistry';
import { ciede2000, textColorOn } from './colorDifference';
import { loadTemplates, saveTemplate, saveTemplates, TEMPLATES_KEY, UNREAD_TEMPLATES_KEY, type PaletteTemplate } from './paletteTemplates';
import { applySuggestions, nextColorName, replaceColor, rowSwipe, templateCountKey } from './paletteEdits';
import { recentColors, rememberRecentColor } from './recentColors';
import { colorFamily, matchesQuery, nearestThreads, sortEntries, threadIndex } from './threadSearch';

beforeAll(loadTestEngine);

let storage: MemoryStorage;
beforeEach(() => {
  storage = new MemoryStorage();
  Object.assign(globalThis, { localStorage: storage });
});
afterEach(() => {
  delete (globalThis as { localStorage?: Storage }).localStorage;
});

describe('CIEDE2000', () => {
  // Reference pairs published with the formula's implementation notes (Lab in, difference out).
  it.each([
    [[50, 2.6772, -79.7751], [50, 0, -82.7485], 2.0425],
    [[50, 3.1571, -77.2803], [50, 0, -82.7485], 2.8615],
    [[50, -1.3802, -84.2814], [50, 0, -82.7485], 1.0],
    [[50, 0, 0], [50, -1, 2], 2.3669],
    [[50, 2.49, -0.001], [50, -2.49, 0.0009], 7.1792],
    [[50, 2.5, 0], [73, 25, -18], 27.1492],
    [[50, 2.5, 0], [61, -5, 29], 22.8977],
    [[50, 2.5, 0], [56, -27, -3], 31.903],
    [[60.2574, -34.0099, 36.2677], [60.4626, -34.1751, 39.4387], 1.2644],
    [[2.0776, 0.0795, -1.135], [0.9033, -0.0636, -0.5514], 0.9082],
  ])('%j against %j is %f', (p, q, expected) => {
    const lab = ([l, a, b]: number[]) => ({ l: l!, a: a!, b: b! });
    expect(ciede2000(lab(p), lab(q))).toBeCloseTo(expected, 4);
    expect(ciede2000(lab(q), lab(p))).toBeCloseTo(expected, 4);
  });

  it('picks a dark or light text for each swatch', () => {
    expect([textColorOn('#ffe000'), textColorOn('#202060'), textColorOn('#777777')]).toEqual(['#111111', '#ffffff', '#111111']);
  });
});

describe('the catalogue registry', () => {
  it.each(['madeira-classic-40', 'brother-embroidery', 'no-such-catalog'])('%s is not cleared', async (id) => {
    await expect(loadCatalog(id)).rejects.toThrow('catalog not cleared');
  });

  it('loads SULKY as palette entries carrying their thread and catalogue revision, each load a fresh copy', async () => {
    const first = await loadCatalog('sulky-40');
    expect(first).toHaveLength(333);
    expect(first[0]).toEqual({
      id: 'catalog:sulky-40:502',
      hex: '#efc810',
      name: 'Cornsilk',
      thread: { manufacturer: 'Gunold', series: 'SULKY 40', code: '502' },
      catalogRef: { catalogId: 'sulky-40', entryId: '502', revision: '41c41f6f8194' },
    });
    (first[0] as { hex: string }).hex = '#000000';
    expect((await loadCatalog('sulky-40'))[0]!.hex).toBe('#efc810');
    expect(await loadCatalog('isacord-40')).toHaveLength(318);
  });

  it('refuses data whose codes repeat or whose number differs from the record', () => {
    const record = { ...CATALOGS[0], count: 2 } as ApprovedCatalog;
    const row = { code: '1', hex: '#000000', name: '' };
    expect(() => catalogEntries(record, [row, row])).toThrow('invalid catalog');
    expect(() => catalogEntries(record, [row])).toThrow('invalid catalog');
  });
});

describe('searching and sorting threads', () => {
  it('finds SULKY reds with "10" in code or name for "rot 10"', async () => {
    const sulky = await loadCatalog('sulky-40');
    const hits = sulky.filter((e) => matchesQuery(e, 'rot 10'));
    expect(hits.length).toBeGreaterThan(0);
    for (const e of hits) {
      expect(colorFamily(e.hex)).toBe('red');
      expect(`${e.thread!.code} ${e.name}`).toContain('10');
    }
    expect(hits.length).toBeLessThan(sulky.filter((e) => matchesQuery(e, '10')).length);
    // The prepared index finds what the query finds entry by entry, asked again and again.
    const index = threadIndex(sulky);
    for (const q of ['rot 10', 'ROT', '10', 'blau 1', '', '  ', 'no such thread', 'rot 10'])
      expect([...index.matching(q)]).toEqual(sulky.filter((e) => matchesQuery(e, q)));
  });

  it.each([
    ['#000000', 'black'],
    ['#ffffff', 'white'],
    ['#808080', 'gray'],
    ['#8b4513', 'brown'],
    ['#ff99cc', 'pink'],
    ['#ff0000', 'red'],
    ['#ff8000', 'orange'],
    ['#ffff00', 'yellow'],
    ['#00c000', 'green'],
    ['#00ccdd', 'cyan'],
    ['#0000ff', 'blue'],
    ['#8000ff', 'purple'],
  ])('%s falls into %s', (hex, family) => expect(colorFamily(hex)).toBe(family));

  it('matches family words by the colour (in any language) and other words by code and name, ignoring case and diacritics', () => {
    const entry = { hex: '#fafafa', name: 'Crème Brulée', thread: { manufacturer: 'm', series: 's', code: '1829' } };
    const queries = ['BRULEE', 'brûlée 18', 'weiss', 'biała creme', 'blau', 'brulee 19'];
    expect(queries.filter((q) => matchesQuery(entry, q))).toEqual(['BRULEE', 'brûlée 18', 'weiss', 'biała creme']);
    expect(matchesQuery({ hex: '#0000ff', name: 'Red Rose' }, 'red')).toBe(false);
  });

  it('sorts greys first by lightness, then by hue bucket; by number with numeric collation', () => {
    const e = (id: string, hex: string, code: string) => ({ id, hex, name: '', thread: { manufacturer: 'm', series: 's', code } });
    const list = [e('a', '#0000ff', '10'), e('b', '#ffffff', '9'), e('c', '#ff0000', '100'), e('d', '#000000', '2')];
    expect(sortEntries(list, 'color').map((x) => x.id)).toEqual(['d', 'b', 'c', 'a']);
    expect(sortEntries(list, 'number').map((x) => x.id)).toEqual(['d', 'b', 'a', 'c']);
  });

  it('suggests the three nearest threads, skipping the same thread and keeping candidate order on ties', () => {
    const c = (id: string, hex: string) => ({ id, hex, name: id });
    const candidates = [c('same', '#ff0000'), c('far', '#0000ff'), c('near1', '#fe0000'), c('twin', '#fe0000'), c('near2', '#f00a00')];
    expect(nearestThreads({ hex: '#FF0000', name: '' }, candidates).map((x) => x.id)).toEqual(['near1', 'twin', 'near2']);
  });
});

describe('palette templates', () => {
  const color = { id: 'c1', hex: '#123456', name: 'Navy' };
  const template = (id: string, name = id): PaletteTemplate => ({ id, name, colors: [color] });
  const store = (templates: unknown[]) => storage.setItem(TEMPLATES_KEY, JSON.stringify({ version: 1, templates }));

  it.each([
    ['211 templates', () => store(Array.from({ length: 211 }, (_, i) => template(`t${i}`)))],
    ['a 101-character name', () => store([template('a', 'x'.repeat(101))])],
    ['repeated ids', () => store([template('a'), template('a')])],
    ['another version', () => storage.setItem(TEMPLATES_KEY, JSON.stringify({ version: 2, templates: [] }))],
    ['broken JSON', () => storage.setItem(TEMPLATES_KEY, '{')],
    ['a colour without hex', () => store([{ id: 'a', name: 'a', colors: [{ id: 'x', name: 'x' }] }])],
  ])('%s load as an empty list', (_name, setup) => {
    setup();
    expect(loadTemplates()).toEqual([]);
  });

  it('keeps 210 templates and drops the built-in ones', () => {
    store([...Array.from({ length: 209 }, (_, i) => template(`t${i}`)), template('builtin-palette:sea')]);
    expect(loadTemplates()).toHaveLength(209);
  });

  // The unreadable list was lost on the next save: its text is now kept aside once.
  it('keeps an unreadable list aside before the first save overwrites it', () => {
    const unread = JSON.stringify({ version: 1, templates: [template('a', 'x'.repeat(101))] });
    storage.setItem(TEMPLATES_KEY, unread);
    saveTemplate(template('new'));
    expect(storage.getItem(UNREAD_TEMPLATES_KEY)).toBe(unread);
    expect(loadTemplates().map((t) => t.id)).toEqual(['new']);
    storage.setItem(TEMPLATES_KEY, '{');
    saveTemplates([]);
    expect(storage.getItem(UNREAD_TEMPLATES_KEY)).toBe(unread);
  });

  it('saves a new template only under a new id and an edit only over an unchanged copy, and announces each save', () => {
    let events = 0;
    const target = new EventTarget();
    Object.assign(globalThis, { dispatchEvent: (e: Event) => (events++, target.dispatchEvent(e)) });
    try {
      saveTemplate(template('a'));
      expect(() => saveTemplate(template('a'))).toThrow('palette template changed');
      const edited = { ...template('a'), name: 'Renamed' };
      saveTemplate(edited, template('a'));
      expect(() => saveTemplate({ ...edited, name: 'Again' }, template('a'))).toThrow('palette template changed');
      expect(() => saveTemplate(template('b', ' '))).toThrow('invalid palette template');
      expect(loadTemplates()).toEqual([edited]);
      expect(events).toBe(2);
    } finally {
      delete (globalThis as { dispatchEvent?: unknown }).dispatchEvent;
    }
  });
});

describe('recent colours', () => {
  it('keep 8, newest first, and move a re-confirmed one to the front', () => {
    for (let i = 0; i < 10; i++) rememberRecentColor(`#00000${i}`);
    expect(recentColors()).toEqual(['#000009', '#000008', '#000007', '#000006', '#000005', '#000004', '#000003', '#000002']);
    expect(rememberRecentColor('#000005')).toEqual(['#000005', '#000009', '#000008', '#000007', '#000006', '#000004', '#000003', '#000002']);
    expect(recentColors(['#ABC'])).toEqual(['#aabbcc']);
  });
});

describe('palette edits', () => {
  const entry = (id: string, hex: string, extra: Partial<PaletteEntry> = {}): PaletteEntry => ({ id, hex, name: id, ...extra });
  const thread = (code: string) => ({ manufacturer: 'Gunold', series: 'SULKY 40', code });

  it('numbers new colours "Farbe n" past the highest number, gaps and other names aside', () => {
    expect(nextColorName([])).toBe('Farbe 1');
    expect(nextColorName([{ name: 'Farbe 1' }, { name: 'Farbe 7' }, { name: 'Farbe x' }, { name: 'Rot' }, { name: 'Farbe 3' }])).toBe('Farbe 8');
  });

  it('adds nothing for a catalogue thread already in the palette', async () => {
    const [red] = await loadCatalog('sulky-40');
    const palette = [entry('mine', '#123456', { thread: red!.thread, name: 'Mine' })];
    expect(mergePaletteColors(palette, [red!])).toBe(palette);
  });

  it('replaces a colour in place, or by a matching entry already there, keeping a locked one', () => {
    const palette = [entry('a', '#111111'), entry('b', '#222222'), entry('c', '#333333', { locked: true })];
    const fresh = replaceColor(palette, 'a', entry('n', '#444444'));
    expect([fresh.palette.map((e) => e.id), fresh.replacements]).toEqual([['n', 'b', 'c'], { a: 'n' }]);
    const existing = replaceColor(palette, 'a', entry('other', '#222222'));
    expect([existing.palette.map((e) => e.id), existing.replacements]).toEqual([['b', 'c'], { a: 'b' }]);
    expect(replaceColor(palette, 'c', entry('n', '#444444')).palette.map((e) => e.id)).toEqual(['a', 'b', 'c', 'n']);
  });

  it('applies suggestions by merging the chosen threads, re-using a present one, and mapping each used colour', () => {
    const present = entry('t1', '#ff0000', { thread: thread('1') });
    const palette = [entry('red', '#fe0101'), entry('blue', '#0000fe'), present];
    const out = applySuggestions(
      palette,
      new Map([
        ['red', { ...present, id: 'catalog:x:1' }],
        ['blue', entry('catalog:x:2', '#0000ff', { thread: thread('2') })],
      ]),
    );
    expect(out.palette.map((e) => e.id)).toEqual(['t1', 'catalog:x:2']);
    expect(out.replacements).toEqual({ red: 't1', blue: 'catalog:x:2' });
  });

  it.each([
    [3, 2, 'undecided'],
    [-20, 30, 'scroll'],
    [-20, 5, 'swiping'],
    [-36, 10, 'reveal'],
    [20, 5, 'hide'],
  ] as const)('a touch drag of (%d, %d) is %s', (dx, dy, expected) => expect(rowSwipe(dx, dy)).toBe(expected));

  it.each([
    ['en', 1, 'threads.templateCountOne'],
    ['en', 3, 'threads.templateCount'],
    ['pl', 3, 'threads.templateCountFew'],
    ['pl', 5, 'threads.templateCount'],
  ] as const)('in %s, %d colours read as %s', (locale, n, key) => expect(templateCountKey(n, locale)).toBe(key));
});
