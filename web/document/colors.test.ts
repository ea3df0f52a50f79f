import { beforeAll, describe, expect, it } from 'vitest';
import {
  colorIdentityKey,
  colorLabel,
  contrastTone,
  mergePaletteColors,
  normalizeRecentColors,
  pickColorOf,
  rememberChangedColors,
  replacePalette,
  sameColor,
  usedColorIds,
} from './colors';
import { defaultSettings } from '../stores/settings/defaults';
import { devFreeze, type DesignObject, type PaletteEntry, type Path, type Project } from './model';
import type { AppliqueParams } from './model/params';
import { loadTestEngine } from './testing/engine';

beforeAll(loadTestEngine);

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const acme = { manufacturer: 'Acme', series: 'Poly 40', code: '1800' };
const path: Path = { subpaths: [{ closed: true, anchors: [{ p: { x: 0, y: 0 }, hIn: null, hOut: null, smooth: false }] }] };

const object = (id: string, colorId: string, extra: Partial<DesignObject> = {}): DesignObject => ({
  id,
  name: id,
  colorId,
  path,
  params: { mode: 'running', stitchLenMm: 2.5 },
  visible: true,
  locked: false,
  ...extra,
});

const applique = (id: string, fabricHex: string) => object(id, 'red', { params: { ...(defaultSettings().applique as unknown as AppliqueParams), fabricHex } });

const palette: PaletteEntry[] = [
  { id: 'red', name: 'Rot', hex: '#cb3939', locked: true },
  { id: 'blue', name: 'Blau', hex: '#2871c5' },
  { id: 'green', name: 'Grün', hex: '#3f8742' },
];

const project = (objects: DesignObject[], extra: Partial<Project> = {}): Project =>
  devFreeze({ designName: 'Rose', objects, palette, hoop: { name: 'S', widthMm: 100, heightMm: 100 }, image: null, ...extra });

describe('colour identity', () => {
  it('treats #ABC and #aabbcc without thread as one colour, and one thread triple in two hexes as one', () => {
    expect(sameColor({ hex: '#ABC' }, { hex: '#aabbcc' })).toBe(true);
    expect(sameColor({ hex: '#aabbcc', thread: acme }, { hex: '#000000', thread: { ...acme } })).toBe(true);
    expect(sameColor({ hex: '#aabbcc', thread: acme }, { hex: '#aabbcc' })).toBe(false);
    expect(colorIdentityKey({ hex: '#aabbcc', thread: acme })).toBe('["Acme","Poly 40","1800"]');
  });

  it('labels a thread by its identity and name', () => {
    expect(colorLabel({ name: 'Snow', thread: acme })).toBe('Acme · Poly 40 · 1800 · Snow');
    expect(colorLabel({ name: '', thread: { ...acme, series: '' } })).toBe('Acme · 1800');
    expect(colorLabel({ name: 'Rot' })).toBe('Rot');
  });

  it('keeps recent colours as lower-case six-digit hex without repeats, at most 8', () => {
    expect(normalizeRecentColors(['#ABC', '#aabbcc', 'red', '#123456'])).toEqual(['#aabbcc', '#123456']);
    expect(normalizeRecentColors(Array.from({ length: 12 }, (_, i) => `#00000${i.toString(16)}`))).toHaveLength(8);
    expect(normalizeRecentColors('#abc')).toEqual([]);
  });

  it('chooses the other thumbnail tone only when it shows the colour clearly better', () => {
    expect(contrastTone('#ffffff', 'light')).toBe('dark');
    expect(contrastTone('#000000', 'dark')).toBe('light');
    expect(contrastTone('#cb3939', 'light')).toBe('light');
    expect(contrastTone('#fff', 'dark')).toBe('dark');
    expect(contrastTone('white', 'light')).toBe('light');
  });

  it('draws an appliqué in its fabric and a missing palette entry in grey', () => {
    expect(pickColorOf(applique('a', '#d7a5c9'), palette)).toBe('#d7a5c9');
    expect(pickColorOf(object('o', 'blue'), palette)).toBe('#2871c5');
    expect(pickColorOf(object('o', 'gone'), palette)).toBe('#888888');
  });
});

describe('palette edits', () => {
  it('merges only colours the palette lacks; a taken id gets a new UUID, the lock is dropped', () => {
    const merged = mergePaletteColors(palette, [
      { id: 'red', name: 'Also red', hex: '#CB3939' },
      { id: 'blue', name: 'Navy', hex: '#000080', locked: true },
      { id: 'snow', name: 'Snow', hex: '#ffffff', thread: acme },
      { id: 'snow2', name: 'Snow again', hex: '#fefefe', thread: acme },
    ]);
    expect(merged.slice(0, 3)).toEqual(palette);
    expect(merged[0]).toBe(palette[0]);
    expect(merged.slice(3).map((e) => e.name)).toEqual(['Navy', 'Snow']);
    expect(merged[3]!.id).toMatch(UUID);
    expect(merged[3]!.locked).toBeUndefined();
    expect(merged[4]!.id).toBe('snow');
    expect(mergePaletteColors(palette, [{ id: 'x', name: 'Rot', hex: '#cb3939' }])).toBe(palette);
    expect(() => mergePaletteColors(palette, [{ id: 'x', name: 'Bad', hex: 'red' }])).toThrow('invalid thread colour');
  });

  it('finds palette references in objects and generators, not inside geometry or fonts', () => {
    const p = project(
      [
        object('o1', 'red', {
          params: {
            mode: 'fill',
            angleDeg: 45,
            spacingMm: 0.24,
            maxStitchLenMm: 4,
            pullCompMm: 0.2,
            underlay: 'none',
            gradient: { colorId: 'green', position: 0.5, width: 0.5 },
          },
        }),
        object('o2', 'blue', { path: { subpaths: [], colorId: 'not-a-reference' } as unknown as Path }),
      ],
      {
        generators: {
          g1: { kind: 'stitch-text', threadIds: ['t1', 't2'], threadColorIds: { a: 't3' }, font: { colorId: 'in-font' } },
        },
      },
    );
    expect([...usedColorIds(p)].sort()).toEqual(['blue', 'green', 'red', 't1', 't2', 't3']);
  });

  it('rewrites references through replacements and keeps every unchanged record by reference', () => {
    const o1 = object('o1', 'red');
    const o2 = object('o2', 'blue');
    const o3 = object('o3', 'green', {
      params: {
        mode: 'fill',
        angleDeg: 45,
        spacingMm: 0.24,
        maxStitchLenMm: 4,
        pullCompMm: 0.2,
        underlay: 'none',
        gradient: { colorId: 'red', position: 0.5, width: 0.5 },
      },
    });
    const before = project([o1, o2, o3]);
    const entries = [palette[1], palette[2], { id: 'crimson', name: 'Crimson', hex: '#dc143c' }];
    const after = replacePalette(before, entries, { red: 'crimson' });
    expect(after.palette.map((e) => e.id)).toEqual(['blue', 'green', 'crimson']);
    expect(after.objects[0]).toEqual({ ...o1, colorId: 'crimson' });
    expect(after.objects[0]!.path).toBe(o1.path);
    expect(after.objects[1]).toBe(o2);
    expect(after.objects[2]!.colorId).toBe('green');
    expect(after.objects[2]!.path).toBe(o3.path);
    expect(after.objects[2]!.params).toMatchObject({ gradient: { colorId: 'crimson' } });
    expect(after.hoop).toBe(before.hoop);
  });

  it.each<[string, unknown[], Record<string, string>, string]>([
    ['an empty palette', [], {}, 'invalid palette ids'],
    ['repeated ids', [palette[0], palette[0]], {}, 'invalid palette ids'],
    ['a used colour removed without replacement', [palette[1], palette[2]], {}, 'used colour needs replacement'],
    ['a replacement of a colour not in the palette', palette, { gold: 'red' }, 'invalid colour replacement'],
    ['a replacement into a colour not in the new palette', palette, { blue: 'gold' }, 'invalid colour replacement'],
    ['an invalid entry', [{ id: 'red', name: 'Rot', hex: '#12' }], {}, 'invalid thread colour'],
  ])('replacing the palette fails for %s and leaves the project as it was', (_name, entries, replacements, error) => {
    const before = project([object('o1', 'red')]);
    const copy = JSON.stringify(before);
    expect(() => replacePalette(before, entries, replacements)).toThrow(error);
    expect(JSON.stringify(before)).toBe(copy);
  });

  it('answers the same project for an equal palette and swaps only the palette otherwise', () => {
    const before = project([object('o1', 'red')]);
    expect(
      replacePalette(
        before,
        palette.map((e) => ({ ...e })),
      ),
    ).toBe(before);
    const renamed = replacePalette(before, [{ ...palette[0], name: 'Kirschrot' }]);
    expect(renamed.palette[0]!.name).toBe('Kirschrot');
    expect(renamed.objects).toBe(before.objects);
  });
});

describe('recent colours after an edit', () => {
  it('puts changed palette colours and changed fabrics in front, the last found first', () => {
    const before = project([applique('a', '#111111'), object('o', 'red')], { recentColors: ['#222222'] });
    const after = project([applique('a', '#333333'), object('o', 'red')], {
      palette: [...palette.slice(0, 2), { ...palette[2]!, hex: '#00FF00' }, { id: 'new', name: 'Neu', hex: '#abc' }],
      recentColors: ['#222222'],
    });
    expect(rememberChangedColors(before, after).recentColors).toEqual(['#333333', '#aabbcc', '#00ff00', '#222222']);
  });

  it('answers the project itself when no colour changed', () => {
    const before = project([object('o', 'red')]);
    const after = project([object('o', 'blue')]);
    expect(rememberChangedColors(before, after)).toBe(after);
  });
});
