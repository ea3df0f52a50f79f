// The outline-font front: a TrueType, OpenType (CFF) or WOFF file parsed by
// opentype.js and read through the OutlineFont interface lettering uses, with
// the font's display name, its PostScript names, its cap height and its
// kerning. A file whose character map the parser refuses is parsed again
// after sanitizeCmap points the unsupported subtables at a supported one.
//
//   const { name, font, data } = parseFontFile(bytes, 'Anna.ttf');
//   const index = font.charToGlyphIndex('A');
import * as opentype from 'opentype.js';
import type { OutlineFont, OutlineGlyph } from '../document/text/glyphAliases';
import { FontLoadError } from './fontErrors';

/** An outline font as lettering reads it: glyphs, character map, cap height and kerning. */
export interface LetteringFont extends OutlineFont {
  /** The OS/2 cap height in font units, or 0 when the font has none. */
  readonly declaredCapHeight: number;
  /** The kerning between two glyphs in font units; 0 when the font has none or the lookup fails. */
  kerning(left: number, right: number): number;
  /** All PostScript names of the font's name records, once each. */
  readonly postscriptNames: readonly string[];
  /** The code points of the font's character map, ascending. */
  codePoints(): readonly number[];
}

export interface ParsedFont {
  readonly name: string;
  readonly font: LetteringFont;
  /** The bytes the font was parsed from: the file, or its repaired copy. */
  readonly data: Uint8Array;
}

type Names = opentype.NameTable;

const textOf = (entry: Readonly<Record<string, string>> | undefined): string => {
  if (!entry) return '';
  const english = entry.en?.trim();
  if (english) return english;
  return (
    Object.values(entry)
      .find((v) => typeof v === 'string' && v.trim() !== '')
      ?.trim() ?? ''
  );
};

/** The tables in lookup order: Windows, Macintosh, Unicode, then the top level. */
function nameTables(font: Pick<opentype.Font, 'names'>): Names[] {
  const { windows, macintosh, unicode } = font.names;
  return [windows, macintosh, unicode, font.names].filter((t): t is Names => !!t);
}

/**
 * The font's display name: family, plus the subfamily unless it is empty or
 * "regular", both from the first table that has a family (typographic names
 * before the plain ones); the file name without extension when no table has
 * a family.
 */
export function fontDisplayName(font: Pick<opentype.Font, 'names'>, fileName: string): string {
  for (const table of nameTables(font)) {
    const family = textOf(table.typographicFamily ?? table.preferredFamily) || textOf(table.fontFamily);
    if (!family) continue;
    const sub = textOf(table.typographicSubfamily ?? table.preferredSubfamily) || textOf(table.fontSubfamily);
    return sub === '' || sub.toLowerCase() === 'regular' ? family : `${family} ${sub}`;
  }
  const stem = fileName.replace(/\.[^.]*$/, '');
  return stem || fileName;
}

/** All PostScript names of the font's name records, without duplicates. */
export function fontPostscriptNames(font: Pick<opentype.Font, 'names'>): string[] {
  const names = new Set<string>();
  for (const table of nameTables(font)) {
    for (const v of Object.values(table.postScriptName ?? {})) if (typeof v === 'string' && v.trim()) names.add(v.trim());
  }
  return [...names];
}

const SFNT_VERSIONS = [0x00010000, 0x4f54544f /* OTTO */, 0x74727565 /* true */];
const FORMAT_RANK: Readonly<Record<number, number>> = { 4: 2, 12: 2, 0: 1, 14: 1 };

/**
 * A copy of the font file whose character-map encoding records of
 * unsupported formats point at the best supported subtable (formats 4 and
 * 12 before 0 and 14, the first of the best); null when the file is no
 * sfnt, a read would leave the data, nothing is supported or nothing changes.
 */
export function sanitizeCmap(bytes: Uint8Array): Uint8Array | null {
  if (bytes.length < 12) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const fits = (at: number, size: number) => at >= 0 && at + size <= bytes.length;
  if (!SFNT_VERSIONS.includes(view.getUint32(0))) return null;
  const tableCount = view.getUint16(4);
  let cmap = -1;
  for (let i = 0; i < tableCount; i++) {
    const record = 12 + i * 16;
    if (!fits(record, 16)) return null;
    if (view.getUint32(record) === 0x636d6170 /* cmap */) {
      cmap = view.getUint32(record + 8);
      break;
    }
  }
  if (cmap < 0 || !fits(cmap, 4)) return null;
  const count = view.getUint16(cmap + 2);
  const records: { at: number; offset: number; format: number }[] = [];
  for (let i = 0; i < count; i++) {
    const at = cmap + 4 + i * 8;
    if (!fits(at, 8)) return null;
    const offset = view.getUint32(at + 4);
    if (!fits(cmap + offset, 2)) return null;
    records.push({ at, offset, format: view.getUint16(cmap + offset) });
  }
  let chosen: (typeof records)[number] | undefined;
  for (const r of records) if ((FORMAT_RANK[r.format] ?? 0) > (chosen ? FORMAT_RANK[chosen.format]! : 0)) chosen = r;
  if (!chosen) return null;
  const copy = bytes.slice();
  const out = new DataView(copy.buffer);
  let changed = false;
  for (const r of records) {
    if (FORMAT_RANK[r.format] !== undefined) continue;
    out.setUint32(r.at + 4, chosen.offset);
    changed = true;
  }
  return changed ? copy : null;
}

const arrayBufferOf = (bytes: Uint8Array): ArrayBuffer => bytes.slice().buffer;

/** Kerning by script: the font's default lookups miss the pairs many fonts keep under their Latin script only. */
function kerningOf(font: opentype.Font): (left: number, right: number) => number {
  let tables: opentype.KerningTables | undefined;
  try {
    tables = font.position.getKerningTables('latn') ?? font.position.getKerningTables('DFLT');
  } catch {
    tables = undefined;
  }
  return (left, right) => {
    try {
      const value = tables ? font.position.getKerningValue(tables, left, right) : 0;
      return Number.isFinite(value) && value !== 0 ? value : (font.kerningPairs[`${left},${right}`] ?? 0);
    } catch {
      return 0;
    }
  };
}

/** The parsed font read through LetteringFont; glyphs are read once each, on first use. */
export function letteringFont(font: opentype.Font): LetteringFont {
  const glyphs = new Map<number, OutlineGlyph | undefined>();
  let codePoints: number[] | undefined;
  const capHeight = font.tables.os2?.sCapHeight;
  return {
    unitsPerEm: font.unitsPerEm,
    numGlyphs: font.numGlyphs,
    declaredCapHeight: typeof capHeight === 'number' && capHeight > 0 ? capHeight : 0,
    postscriptNames: fontPostscriptNames(font),
    kerning: kerningOf(font),
    charToGlyphIndex: (character) => font.charToGlyphIndex(character) ?? 0,
    codePoints() {
      codePoints ??= Object.keys((font.tables.cmap as { glyphIndexMap?: Record<string, number> } | undefined)?.glyphIndexMap ?? {})
        .map(Number)
        .sort((a, b) => a - b);
      return codePoints;
    },
    glyph(index) {
      if (glyphs.has(index)) return glyphs.get(index);
      let glyph: OutlineGlyph | undefined;
      if (Number.isInteger(index) && index >= 0 && index < font.numGlyphs) {
        const g = font.glyphs.get(index);
        const commands = g.path.commands;
        glyph = {
          name: g.name,
          unicode: g.unicode,
          unicodes: g.unicodes ?? [],
          advanceWidth: g.advanceWidth,
          path: { commands, boundingBox: g.getBoundingBox() },
        };
      }
      glyphs.set(index, glyph);
      return glyph;
    },
  };
}

/**
 * Parses a font file: TrueType, OpenType or WOFF 1 (WOFF 2 is refused by the
 * parser). A parse error about the character map is answered by parsing the
 * repaired copy; any other failure throws the parser's error.
 */
export function parseFontFile(bytes: Uint8Array, fileName: string): ParsedFont {
  let data = bytes;
  let font: opentype.Font;
  try {
    font = opentype.parse(arrayBufferOf(bytes));
  } catch (error) {
    const repaired = /cmap/i.test(String((error as Error)?.message ?? error)) ? sanitizeCmap(bytes) : null;
    if (!repaired) throw error;
    data = repaired;
    font = opentype.parse(arrayBufferOf(repaired));
  }
  const lettering = letteringFont(font);
  if (!hasOutlines(lettering)) throw new FontLoadError('font-no-outlines');
  return { name: fontDisplayName(font, fileName), font: lettering, data };
}

/** Whether some glyph past ".notdef" draws an outline; a bitmap-only or colour-only font draws none. */
function hasOutlines(font: LetteringFont): boolean {
  for (let index = 1; index < font.numGlyphs; index++) {
    try {
      if ((font.glyph(index)?.path.commands.length ?? 0) > 0) return true;
    } catch {
      // An unreadable glyph draws nothing.
    }
  }
  return false;
}
