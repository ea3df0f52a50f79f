// @vitest-environment happy-dom
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { StitchFont, StitchGlyph } from '../document/model';
import { loadTestEngine } from '../document/testing/engine';
import { installFontEngine } from '../engine/fonts';
import {
  alignSizes,
  canApply,
  canMerge,
  mergeAcrossSizes,
  mergeFonts,
  remapGlyph,
  removeGlyph,
  sampleText,
  unclearKeys,
  type MergeCandidate,
} from './fontReview';
import { importRefusal, MAX_IMPORT_BYTES } from './fontPackImport';
import { backupFonts } from './starterFonts';
import { backupFileName, familyGroups, familyKey, STARTER_JOINED_KEY, StitchFontLibrary, type CatalogueStore } from './stitchFontLibrary';

beforeAll(async () => installFontEngine(await loadTestEngine()));
beforeEach(() => localStorage.clear());

const glyph = (character: string, x = 4): StitchGlyph => ({
  character,
  stitches: [
    { cmd: 'stitch', x: 0, y: 0 },
    { cmd: 'stitch', x, y: -5 },
  ],
  threads: [{ id: 't', name: 'Black', hex: '#000000' }],
  advanceMm: 5,
  baselineMm: 0,
  offsetXMm: 0,
});
const draft = (fields: Partial<StitchFont> = {}): StitchFont => ({
  id: '',
  contentVersion: '',
  name: 'Block 10 mm',
  family: 'Block',
  sizeLabel: '10 mm',
  nominalHeightMm: 10,
  letterSpacingMm: 0.5,
  wordSpacingMm: 3,
  glyphs: { A: glyph('A'), B: glyph('B', 3) },
  source: 'letters',
  ...fields,
});

/** A catalogue in memory that counts writes and can be made to fail. */
function memoryCatalogue(text = '[]') {
  const store = { text, writes: 0, failRead: false, failWrite: false };
  const catalogue: CatalogueStore = {
    read: async () => {
      if (store.failRead) throw new Error('font-storage-read');
      return store.text;
    },
    write: async (t) => {
      if (store.failWrite) throw new Error('font-storage-write');
      store.writes++;
      store.text = t;
    },
  };
  return { store, catalogue };
}

describe('the stitch-font library', () => {
  it('adds a font once, under its content identity; a rename keeps the id, a stitch changes it', async () => {
    const { store, catalogue } = memoryCatalogue();
    const library = new StitchFontLibrary(catalogue);
    expect(await library.add([draft(), draft()])).toBe(1);
    const [font] = library.get().fonts;
    expect(font!.id).toBe(`stitch-font-${font!.contentVersion}`);
    expect(font!.contentVersion).toMatch(/^[0-9a-f]{64}$/);
    await library.rename([font!.id], '  Blocky  ');
    expect(library.get().fonts[0]).toMatchObject({ id: font!.id, name: 'Blocky' });
    expect(await library.add([draft({ glyphs: { A: glyph('A', 4.5), B: glyph('B', 3) } })])).toBe(1);
    expect(new Set(library.get().fonts.map((f) => f.id)).size).toBe(2);
    expect(JSON.parse(store.text)).toHaveLength(2);
  });

  it('replaces an edited family: its sizes renamed together, a new gap gives a new identity, the old entries go', async () => {
    const { store, catalogue } = memoryCatalogue();
    const library = new StitchFontLibrary(catalogue);
    await library.add([draft(), draft({ name: 'Block 20 mm', sizeLabel: '20 mm', nominalHeightMm: 20 })]);
    const family = library.get().fonts;
    const edited = family.map((f, i) => ({ ...f, name: 'Round', ...(i === 0 && { letterSpacingMm: 1.25 }) }));
    await library.replace(
      family.map((f) => f.id),
      edited,
    );
    const after = library.get().fonts;
    expect(after.map((f) => f.name)).toEqual(['Round', 'Round']);
    expect(after.map((f) => f.id === family[0]!.id)).toEqual([false, false]);
    expect(after.map((f) => f.id)).toContain(family[1]!.id);
    expect(after.find((f) => f.nominalHeightMm === 10)).toMatchObject({ letterSpacingMm: 1.25 });
    expect(JSON.parse(store.text)).toHaveLength(2);
  });

  it('refuses a catalogue whose entry was edited by hand, and never writes after a failed load', async () => {
    const good = memoryCatalogue();
    const first = new StitchFontLibrary(good.catalogue);
    await first.add([draft()]);
    const edited = JSON.parse(good.store.text) as StitchFont[];
    edited[0] = { ...edited[0]!, letterSpacingMm: 1 };
    const { store, catalogue } = memoryCatalogue(JSON.stringify(edited));
    const library = new StitchFontLibrary(catalogue);
    await library.load();
    expect(library.get()).toMatchObject({ ready: true, error: 'Font catalogue integrity mismatch', fonts: [] });
    await expect(library.add([draft()])).rejects.toThrow('Font catalogue integrity mismatch');
    expect(store.writes).toBe(0);
  });

  it('a failed read is tried again by the next change; a failed write leaves the state', async () => {
    const { store, catalogue } = memoryCatalogue();
    store.failRead = true;
    const library = new StitchFontLibrary(catalogue);
    await library.load();
    expect(library.get().error).toBe('font-storage-read');
    store.failRead = false;
    store.failWrite = true;
    await expect(library.add([draft()])).rejects.toThrow('font-storage-write');
    expect(library.get()).toMatchObject({ fonts: [], error: null });
    store.failWrite = false;
    expect(await library.add([draft()])).toBe(1);
  });

  it('the starter fonts join the first library read on this computer, once', async () => {
    const zip = new Uint8Array(readFileSync(resolve(import.meta.dirname, '../../engine/fonts/starter/Tessaline-Block-fonts.zip')));
    const starter = await backupFonts(zip);
    const { store, catalogue } = memoryCatalogue();
    const library = new StitchFontLibrary(catalogue, async () => starter);
    await library.load();
    expect(library.get().fonts.map((f) => f.name)).toEqual(starter.map((f) => f.name));
    expect(localStorage.getItem(STARTER_JOINED_KEY)).toBe('1');
    await library.remove(library.get().fonts.map((f) => f.id));
    const again = new StitchFontLibrary(catalogue, async () => starter);
    await again.load();
    expect(again.get().fonts).toEqual([]);
    expect(JSON.parse(store.text)).toEqual([]);
  }, 30_000);
});

describe('family groups and names', () => {
  it.each([
    { family: ' Block_Letters-Sans ', key: 'block letters sans' },
    { family: 'ＢＬＯＣＫ', key: 'block' },
  ])('family key of "$family"', ({ family, key }) => expect(familyKey(family)).toBe(key));

  it('groups sizes of one family, favourites first, named without the size suffix', () => {
    const fonts = [
      draft({ id: 'a', name: 'Script 25mm', family: 'SCRIPT', nominalHeightMm: 25 }),
      draft({ id: 'b', name: 'Script 10mm', family: 'Script', nominalHeightMm: 10 }),
      draft({ id: 'd', name: 'Fancy', family: 'Anchor', nominalHeightMm: 12 }),
      draft({ id: 'c', name: 'Anchor', family: 'Anchor', favorite: true }),
    ];
    const groups = familyGroups(fonts);
    expect(groups.map((g) => [g.name, g.fonts.map((f) => f.id)])).toEqual([
      // "Fancy" is the first name that differs from the family once its size suffix is gone.
      ['Fancy', ['c', 'd']],
      ['Script', ['b', 'a']],
    ]);
  });

  it.each([
    { name: 'Block 1.5 in', expected: 'Block 1.5 in-fonts.zip' },
    { name: 'A/B:C', expected: 'A-B-C-fonts.zip' },
  ])('backup of "$name" is saved as "$expected"', ({ name, expected }) => expect(backupFileName([draft()], name)).toBe(expected));
  it('a backup of several fonts without a name is the library', () => expect(backupFileName([draft(), draft()])).toBe('Tessaline-font-library.zip'));
});

describe('the import review', () => {
  const letters = draft({
    glyphs: { A: glyph('A'), '?1': glyph('?1'), p: { ...glyph('p'), stitches: [...glyph('p').stitches, { cmd: 'stitch', x: 0, y: 3 }] } },
  });
  const noDescender = () => ({});

  it('flags unclear keys and refuses to apply until each has a character', () => {
    expect([...unclearKeys(letters)]).toEqual(['?1']);
    expect(canApply([letters])).toBe(false);
    const mapped = remapGlyph(letters, '?1', 'ß', noDescender);
    expect(Object.keys(mapped.glyphs).sort()).toEqual(['A', 'p', 'ß']);
    expect(canApply([mapped])).toBe(true);
    expect(canApply([{ glyphs: {} }])).toBe(false);
  });

  it.each([
    { name: 'a character another glyph has', character: 'A' },
    { name: 'two characters', character: 'ab' },
    { name: 'a control character', character: '\u0007' },
  ])('refuses mapping to $name', ({ character }) => {
    expect(() => remapGlyph(letters, '?1', character, noDescender)).toThrow('fonts.mappingRequired');
  });

  it('applies the descender rule to a moved letter of a "letters" font only', () => {
    const calls: string[][] = [];
    const rule = (_g: unknown, characters: readonly string[]) => (calls.push([...characters]), { q: 2.5 });
    expect(remapGlyph(letters, '?1', 'q', rule).glyphs.q!.baselineMm).toBe(2.5);
    expect(remapGlyph({ ...letters, source: 'bx' }, '?1', 'q', rule).glyphs.q!.baselineMm).toBe(0);
    expect(calls).toEqual([['q']]);
    expect(Object.keys(removeGlyph(letters, 'A').glyphs)).toEqual(['?1', 'p']);
  });

  it.each([
    { name: 'letters', glyphs: { a: 1, B: 1, '1': 1 }, expected: 'aB' },
    { name: 'digits when no letters', glyphs: { '1': 1, '2': 1 }, expected: '12' },
    { name: 'the first keys otherwise', glyphs: { '!': 1, '?': 1 }, expected: '!?' },
  ])('sample text: $name', ({ glyphs, expected }) => expect(sampleText({ glyphs: glyphs as never }, 'Stitch Wonderful')).toBe(expected));
});

describe('aligning sizes', () => {
  const placed = (g: StitchGlyph) => {
    const needles = g.stitches.filter((st) => st.cmd === 'stitch');
    return { left: Math.min(...needles.map((st) => st.x)) + g.offsetXMm, foot: Math.max(...needles.map((st) => st.y)) - g.baselineMm };
  };

  it("scales one size's gaps and glyph metrics onto the family's other size of the starter font", async () => {
    const zip = new Uint8Array(readFileSync(resolve(import.meta.dirname, '../../engine/fonts/starter/Tessaline-Block-fonts.zip')));
    const [small, large] = (await backupFonts(zip)).filter((f) => f.family === 'Tessaline Block').sort((a, b) => a.nominalHeightMm - b.nominalHeightMm);
    const a = small!.glyphs.A!;
    const edited = {
      ...small!,
      letterSpacingMm: 1,
      glyphs: { ...small!.glyphs, A: { ...a, advanceMm: a.advanceMm + 1, offsetXMm: 0.4, baselineMm: a.baselineMm - 0.3 } },
    };
    const [aligned] = alignSizes(edited, [large!]);
    const r = large!.nominalHeightMm / small!.nominalHeightMm;
    expect(aligned!.letterSpacingMm).toBeCloseTo(r);
    expect(aligned!.wordSpacingMm).toBeCloseTo(small!.wordSpacingMm * r);
    expect(aligned!.glyphs.A!.advanceMm).toBeCloseTo((a.advanceMm + 1) * r);
    const mine = placed(edited.glyphs.A);
    const theirs = placed(aligned!.glyphs.A!);
    expect(theirs.left).toBeCloseTo(mine.left * r);
    expect(theirs.foot).toBeCloseTo(mine.foot * r);
    expect(aligned!.glyphs.A!.stitches).toBe(large!.glyphs.A!.stitches);
    expect(alignSizes(edited, [small!])[0]).toBe(small);
  });

  it.each([
    { name: 'another family', other: draft({ family: 'Round', nominalHeightMm: 20 }), error: 'Different stitch font families' },
    { name: 'a height that is no size', other: draft({ nominalHeightMm: -20 }), error: 'Invalid stitch font size ratio' },
    {
      name: 'a glyph without stitches',
      other: draft({ nominalHeightMm: 20, glyphs: { A: { ...glyph('A'), stitches: [] } } }),
      error: 'Glyph has no needle commands',
    },
  ])('refuses $name', ({ other, error }) => expect(() => alignSizes(draft(), [other])).toThrow(error));
});

describe('merging fonts', () => {
  const primary = draft({ id: 'p' });
  const other = draft({ id: 'o', glyphs: { A: glyph('A'), B: glyph('B', 9), C: glyph('C'), '?1': glyph('?1') }, favorite: true, source: 'bx' });
  const rule = (calls: string[][]) => (_g: unknown, characters: readonly string[]) => (calls.push([...characters]), {});

  it('adds free characters, drops identical glyphs and keeps the rest under unclear keys', () => {
    const merged = mergeFonts({ ...primary, source: 'bx' }, other, false, rule([]));
    expect(Object.keys(merged.glyphs)).toEqual(['A', 'B', '?merge:B:1', 'C', '?1']);
    expect(merged.glyphs['?merge:B:1']!.stitches).toEqual(glyph('B', 9).stitches);
    expect([...unclearKeys(merged)]).toEqual(['B', '?merge:B:1', '?1']);
    expect(merged).toMatchObject({ id: 'p', favorite: true, source: 'bx' });
  });

  it('takes a letters font as lower case, with the descender rule for the lowered letters', () => {
    const calls: string[][] = [];
    const merged = mergeFonts(primary, { ...other, source: 'letters', favorite: undefined }, true, rule(calls));
    expect(Object.keys(merged.glyphs).sort()).toEqual(['?1', 'A', 'B', 'a', 'b', 'c']);
    expect(merged.glyphs.a!.character).toBe('a');
    expect(calls).toEqual([['a', 'b', 'c']]);
    expect(merged.favorite).toBeUndefined();
  });

  it.each([
    { name: 'itself', with: primary },
    { name: 'another height', with: { ...other, nominalHeightMm: 10.1 } },
  ])('refuses $name', ({ with: font }) => expect(() => mergeFonts(primary, font, false, rule([]))).toThrow('fonts.mergeError'));

  it('takes up to 4,096 glyphs, not one more', () => {
    const many = (n: number, prefix: string) => Object.fromEntries(Array.from({ length: n }, (_, i) => [`${prefix}${i}`, glyph(`${prefix}${i}`)]));
    const big = draft({ id: 'big', glyphs: many(4000, 'a') });
    expect(Object.keys(mergeFonts(big, draft({ id: 'x', glyphs: many(96, 'b') }), false, rule([])).glyphs)).toHaveLength(4096);
    expect(() => mergeFonts(big, draft({ id: 'x', glyphs: many(97, 'b') }), false, rule([]))).toThrow('fonts.mergeError');
  });

  it('with all sizes, merges each other size of the family into its one match of the other family', () => {
    const size = (id: string, family: string, nominalHeightMm: number, letter: string) =>
      draft({ id, family, nominalHeightMm, name: `${family} ${nominalHeightMm} mm`, glyphs: { [letter]: glyph(letter) } });
    // Block 10, 25 and 40 mm; Round 10 and 25 mm twice (no single match) and 40 mm once, but Round 55 mm has no Block.
    const fonts = [size('b10', 'Block', 10, 'A'), size('b25', 'Block', 25, 'A'), size('b40', 'Block', 40, 'A'), size('r10', 'Round', 10, 'r')];
    fonts.push(size('r25', 'Round', 25, 'r'), size('r25b', 'Round', 25, 's'), size('r40', 'Round', 40, 'r'), size('r55', 'Round', 55, 'r'));
    const candidatesOf = (k: number): MergeCandidate[] =>
      fonts.map((font, draft) => ({ key: font.id, font, draft })).filter((c) => c.draft !== k && canMerge(fonts[k]!, c.font));
    const chosen = candidatesOf(0).find((c) => c.key === 'r10')!;
    const merge = (allSizes: boolean) => mergeAcrossSizes(fonts, 0, chosen, candidatesOf, { lowerCase: false, allSizes, descender: rule([]) });

    const all = merge(true);
    expect(all.consumed.map((c) => c.key)).toEqual(['r10', 'r40']);
    expect(all.fonts.map((f) => Object.keys(f.glyphs).join(''))).toEqual(['Ar', 'A', 'Ar', 'r', 'r', 's', 'r', 'r']);
    expect(merge(false).consumed.map((c) => c.key)).toEqual(['r10']);
    // Within one family, all sizes merges the chosen one only.
    const within = mergeAcrossSizes(fonts, 4, { key: 'r25b', font: fonts[5]!, draft: 5 }, candidatesOf, {
      lowerCase: false,
      allSizes: true,
      descender: rule([]),
    });
    expect(within.consumed.map((c) => c.key)).toEqual(['r25b']);
  });
});

describe('the import checks before the worker starts', () => {
  const file = (name: string, size = 10) => ({ name, size });
  it.each([
    { name: 'ZIP and BX in any case', files: [file('a.ZIP'), file('b.bx')], refusal: null },
    { name: 'another type', files: [file('a.zip'), file('font.ttf')], refusal: 'fonts.importTypes' },
    { name: 'over 128 MiB together', files: [file('a.zip', MAX_IMPORT_BYTES), file('b.zip', 1)], refusal: 'fonts.importLimit' },
    { name: '10,001 files', files: Array.from({ length: 10_001 }, (_, i) => file(`${i}.bx`, 1)), refusal: 'fonts.importError' },
  ])('$name', ({ files, refusal }) => expect(importRefusal(files)).toBe(refusal));
});
