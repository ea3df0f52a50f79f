import { describe, expect, it } from 'vitest';
import {
  aliasesInText,
  assignGlyphCharacter,
  glyphIndexForCharacter,
  isSpecialGlyph,
  listOutlineGlyphs,
  replaceTextSelection,
  type OutlineFont,
  type OutlineGlyph,
} from './glyphAliases';

const box = { x1: 0, y1: 0, x2: 10, y2: 10 };
const outline = (n: number) => ({ commands: [{ type: 'M', x: n, y: 0 }, { type: 'L', x: n, y: 5 }, { type: 'Z' }], boundingBox: box });
const g = (name: string, unicodes: number[], path: OutlineGlyph['path'] = outline(1)): OutlineGlyph => ({ name, unicodes, unicode: unicodes[0], path });

/** A font over a glyph table; its character map sends each mapped character to the listed index. */
function fakeFont(glyphs: (OutlineGlyph | 'broken')[], cmap: Record<string, number>): OutlineFont {
  return {
    unitsPerEm: 1000,
    numGlyphs: glyphs.length,
    glyph(index) {
      const glyph = glyphs[index];
      if (glyph === 'broken') throw new Error('bad glyph');
      return glyph;
    },
    charToGlyphIndex: (c) => cmap[c] ?? 0,
  };
}

const FONT = fakeFont(
  [
    g('.notdef', [], outline(0)),
    g('A', [65], outline(2)),
    g('space', [32], { commands: [], boundingBox: box }),
    g('nonmarkingreturn', [13], outline(3)),
    g('ornament', [], outline(4)),
    g('flat', [], { ...outline(5), boundingBox: { x1: 0, y1: 3, x2: 10, y2: 3 } }),
    g('copy of notdef', [], outline(0)),
    'broken',
    g('Adup', [0x10ffff, 66], outline(6)),
    g('e-acute', [233], outline(7)),
  ],
  { A: 1, ' ': 2, B: 8, é: 9, '\uE000': 4 },
);

describe('outline glyph listing', () => {
  it('lists usable glyphs with the character the font maps back to them', () => {
    expect(listOutlineGlyphs(FONT)).toEqual([
      { index: 1, character: 'A', name: 'A' },
      { index: 4, character: null, name: 'ornament' },
      // U+10FFFF is no text character; B maps back to this glyph.
      { index: 8, character: 'B', name: 'Adup' },
      { index: 9, character: 'é', name: 'e-acute' },
    ]);
    expect(listOutlineGlyphs(FONT)).toBe(listOutlineGlyphs(FONT));
  });

  it.each([
    { character: null, special: true },
    { character: 'A', special: false },
    { character: 'ẞ', special: false },
    { character: '€', special: false },
    { character: 'é', special: true },
    { character: '\uF0000', special: true },
  ])('tells $character special: $special', ({ character, special }) => {
    expect(isSpecialGlyph({ character })).toBe(special);
  });
});

const PUA = String.fromCodePoint(0xf0000);

describe('glyph alias characters', () => {
  const ornament = { index: 4, character: null, name: 'ornament' };
  const other = { index: 5, character: null, name: 'flat' };

  it('hands out U+F0000, then U+F0001, reuses an alias of the same glyph, and keeps characters a glyph has', () => {
    const first = assignGlyphCharacter(FONT, ornament, {}, []);
    expect(first).toEqual({ character: String.fromCodePoint(0xf0000), aliases: { [String.fromCodePoint(0xf0000)]: { index: 4, name: 'ornament' } } });
    const second = assignGlyphCharacter(FONT, other, first.aliases, []);
    expect(second.character).toBe(String.fromCodePoint(0xf0001));
    expect(assignGlyphCharacter(FONT, ornament, second.aliases, []).aliases).toBe(second.aliases);
    const reserved = assignGlyphCharacter(FONT, other, {}, [String.fromCodePoint(0xf0000)]);
    expect(reserved.character).toBe(String.fromCodePoint(0xf0001));
    const kept = { A: { index: 1 } };
    expect(assignGlyphCharacter(FONT, { index: 1, character: 'A', name: 'A' }, kept, [])).toEqual({ character: 'A', aliases: kept });
  });

  it('skips characters the font maps and refuses when no private character is free', () => {
    const mapsFirst = fakeFont([g('.notdef', []), g('x', [])], { [String.fromCodePoint(0xf0000)]: 1 });
    expect(assignGlyphCharacter(mapsFirst, { index: 1, character: null, name: 'x' }, {}, []).character).toBe(String.fromCodePoint(0xf0001));
    const mapsAll: OutlineFont = { ...mapsFirst, charToGlyphIndex: () => 1 };
    expect(() => assignGlyphCharacter(mapsAll, { index: 1, character: null, name: 'x' }, {}, [])).toThrow('No free private glyph character');
  });

  it('stores no glyph name too long to be read back', () => {
    const long = { index: 4, character: null, name: 'n'.repeat(513) };
    expect(Object.values(assignGlyphCharacter(FONT, long, {}, []).aliases)).toEqual([{ index: 4 }]);
  });

  it('keeps the aliases a text uses', () => {
    const a = String.fromCodePoint(0xf0000);
    const b = String.fromCodePoint(0xf0001);
    expect(aliasesInText(`x${b}`, { [a]: { index: 4 }, [b]: { index: 5 } })).toEqual({ [b]: { index: 5 } });
  });

  it.each([
    { case: 'a mapped character', character: 'A', alias: undefined, index: 1 },
    { case: 'an unmapped character', character: 'Z', alias: undefined, index: 0 },
    { case: 'an alias with its name', character: PUA, alias: { index: 4, name: 'ornament' }, index: 4 },
    { case: 'an alias without a name', character: PUA, alias: { index: 4 }, index: 4 },
    { case: 'an alias whose name differs', character: '\uE000', alias: { index: 1, name: 'other' }, index: 4 },
    { case: 'an alias on a character outside private use', character: 'A', alias: { index: 4 }, index: 1 },
    { case: 'an alias past the last glyph', character: '\uE000', alias: { index: 10 }, index: 4 },
    { case: 'an alias to glyph 0', character: '\uE000', alias: { index: 0 }, index: 4 },
    { case: 'an alias that is not an integer', character: '\uE000', alias: { index: 1.5 }, index: 4 },
    { case: 'an alias to a glyph that cannot be read', character: '\uE000', alias: { index: 7 }, index: 4 },
    { case: 'an invalid alias on an unmapped character', character: PUA, alias: { index: 4, name: 'other' }, index: 0 },
  ])('looks up $case through the alias or else the character map', ({ character, alias, index }) => {
    expect(glyphIndexForCharacter(FONT, character, alias)).toBe(index);
  });
});

describe('replaceTextSelection', () => {
  it.each([
    { start: 1, end: 2, text: 'aXc', caret: 2 },
    { start: 5, end: 1, text: 'abcX', caret: 4 },
    { start: -3, end: 0, text: 'Xabc', caret: 1 },
    { start: 2, end: 1, text: 'abXc', caret: 3 },
  ])('replaces $start..$end of abc', ({ start, end, text, caret }) => {
    expect(replaceTextSelection('abc', 'X', start, end)).toEqual({ text, caret });
  });
});
