// Glyph aliases of outline text: glyphs of an outline font that have no
// Unicode character of their own get a private-use character, stored with the
// text generator as an alias {index, name}, so a text can hold them. This
// module lists a font's glyphs for the text dialog, hands out alias
// characters, and looks glyphs up for characters with or without an alias.
//
// The font is read through the OutlineFont interface that lettering's font
// parser provides.
//
//   const entries = listOutlineGlyphs(font).filter(isSpecialGlyph);
//   const { character, aliases } = assignGlyphCharacter(font, entries[0], generator.glyphAliases ?? {}, []);
//   const { text, caret } = replaceTextSelection(generator.text, character, selectionStart, selectionEnd);
import { isPrivateUseCharacter, type GlyphAlias } from './textGenerators';

/** One glyph of an outline font, as the font parser answers it. */
export interface OutlineGlyph {
  readonly name?: string | null;
  readonly unicode?: number;
  readonly unicodes: readonly number[];
  readonly advanceWidth?: number;
  readonly path: {
    readonly commands: readonly unknown[];
    readonly boundingBox: { readonly x1: number; readonly y1: number; readonly x2: number; readonly y2: number };
  };
}

/** An outline font, as the font parser answers it. */
export interface OutlineFont {
  readonly unitsPerEm: number;
  readonly numGlyphs: number;
  /** May throw for a glyph that cannot be read. */
  glyph(index: number): OutlineGlyph | undefined;
  /** 0 when the character is not mapped. */
  charToGlyphIndex(character: string): number;
}

export interface OutlineGlyphEntry {
  readonly index: number;
  readonly character: string | null;
  readonly name: string;
}

const UNLISTED_NAMES: readonly string[] = ['.notdef', '.null', 'nonmarkingreturn'];
const MAX_ALIAS_NAME = 512;

/** A code point that may stand in a text: 32 to U+10FFFF, no surrogate, no C1 control or DEL, not a noncharacter ending in FFFE or FFFF. */
export function isValidTextCodePoint(code: number): boolean {
  return (
    Number.isInteger(code) && code >= 32 && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff) && !(code >= 127 && code <= 159) && (code & 0xffff) < 0xfffe
  );
}

function listedEntry(font: OutlineFont, index: number, empty: string): OutlineGlyphEntry | null {
  const glyph = font.glyph(index);
  if (!glyph) return null;
  const name = glyph.name ?? '';
  if (UNLISTED_NAMES.includes(name) || glyph.path.commands.length === 0) return null;
  const { x1, y1, x2, y2 } = glyph.path.boundingBox;
  if (![x1, y1, x2, y2].every(Number.isFinite) || !(x2 > x1) || !(y2 > y1)) return null;
  if (JSON.stringify(glyph.path.commands) === empty) return null;
  const mapsBack = (code: number | undefined) =>
    code !== undefined && isValidTextCodePoint(code) && font.charToGlyphIndex(String.fromCodePoint(code)) === index;
  const code = glyph.unicodes.find(mapsBack) ?? (mapsBack(glyph.unicode) ? glyph.unicode : undefined);
  return { index, character: code === undefined ? null : String.fromCodePoint(code), name };
}

const listed = new WeakMap<OutlineFont, readonly OutlineGlyphEntry[]>();

/**
 * The glyphs a text may use, from index 1: not the empty and control glyphs
 * (".notdef", ".null", "nonmarkingreturn", no outline, an empty or infinite
 * box, the outline of glyph 0), each with the character that the font maps
 * to it, or null. Glyphs that fail to read are left out. Cached per font.
 */
export function listOutlineGlyphs(font: OutlineFont): readonly OutlineGlyphEntry[] {
  const cached = listed.get(font);
  if (cached) return cached;
  let empty = '';
  try {
    empty = JSON.stringify(font.glyph(0)?.path.commands ?? null);
  } catch {
    empty = '';
  }
  const entries: OutlineGlyphEntry[] = [];
  for (let index = 1; index < font.numGlyphs; index++) {
    try {
      const entry = listedEntry(font, index, empty);
      if (entry) entries.push(entry);
    } catch {
      // An unreadable glyph is simply not offered.
    }
  }
  listed.set(font, entries);
  return entries;
}

const ORDINARY = new Set([...Array.from({ length: 95 }, (_, i) => String.fromCharCode(32 + i)), ...'äöüÄÖÜßẞ€§°´`²³µ']);

/** Whether the dialog offers the glyph among the special glyphs: no character, or one beyond printable ASCII and the common umlauts and signs. */
export function isSpecialGlyph(entry: Pick<OutlineGlyphEntry, 'character'>): boolean {
  return entry.character === null || !ORDINARY.has(entry.character);
}

const FIRST_ALIAS = 0xf0000;
const LAST_ALIAS = 0x10fffd;

/**
 * The character that puts the glyph into a text: its own, else the alias of
 * the same glyph (index and name) that exists, else a new alias on the first
 * free private-use code point from U+F0000 (not an alias yet, not reserved,
 * not mapped by the font). Fails with "No free private glyph character".
 */
export function assignGlyphCharacter(
  font: OutlineFont,
  entry: OutlineGlyphEntry,
  aliases: Readonly<Record<string, GlyphAlias>>,
  reserved: Iterable<string>,
): { character: string; aliases: Readonly<Record<string, GlyphAlias>> } {
  if (entry.character !== null) return { character: entry.character, aliases };
  // A name too long to be stored would make the document unreadable; the alias keeps only the index then.
  const name = entry.name !== '' && entry.name.length <= MAX_ALIAS_NAME ? entry.name : undefined;
  const existing = Object.entries(aliases).find(([, a]) => a.index === entry.index && a.name === name);
  if (existing) return { character: existing[0], aliases };
  const taken = new Set([...Object.keys(aliases), ...reserved]);
  for (let code = FIRST_ALIAS; code <= LAST_ALIAS; code++) {
    if ((code & 0xffff) >= 0xfffe) continue;
    const character = String.fromCodePoint(code);
    if (taken.has(character) || font.charToGlyphIndex(character) !== 0) continue;
    return { character, aliases: { ...aliases, [character]: { index: entry.index, ...(name !== undefined && { name }) } } };
  }
  throw new Error('No free private glyph character');
}

/** The aliases whose character occurs in the text. */
export function aliasesInText(text: string, aliases: Readonly<Record<string, GlyphAlias>>): Record<string, GlyphAlias> {
  return Object.fromEntries(Object.entries(aliases).filter(([character]) => text.includes(character)));
}

/** The text with the range replaced by `insert` (start clamped to the text, end to start..length); the caret stands after the insertion. */
export function replaceTextSelection(text: string, insert: string, start: number, end: number): { text: string; caret: number } {
  const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, Number.isFinite(v) ? Math.trunc(v) : lo));
  const from = clamp(start, 0, text.length);
  const to = clamp(end, from, text.length);
  return { text: text.slice(0, from) + insert + text.slice(to), caret: from + insert.length };
}

/**
 * The glyph index for a character, or 0 when the font has none: the alias's
 * index when the alias holds, else the font's character map (an alias that no
 * longer fits the font must not hide a glyph the font maps itself).
 */
export function glyphIndexForCharacter(font: OutlineFont, character: string, alias?: GlyphAlias): number {
  return alias && isValidAlias(font, character, alias) ? alias.index : font.charToGlyphIndex(character);
}

/** An alias holds for a private-use character, a glyph index from 1 below the glyph count, and the glyph's name when it names one. */
function isValidAlias(font: OutlineFont, character: string, { index, name }: GlyphAlias): boolean {
  if (!isPrivateUseCharacter(character) || !Number.isInteger(index) || index < 1 || index >= font.numGlyphs) return false;
  try {
    const glyph = font.glyph(index);
    return glyph !== undefined && (name === undefined || glyph.name === name);
  } catch {
    return false;
  }
}
