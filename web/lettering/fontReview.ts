// The import review's rules: which glyphs of a draft font are unclear, moving
// a glyph to another character (and the key clean-up after it), removing a
// glyph, carrying one size's metrics over to the family's other sizes,
// merging another font of the same height into a font, the
// check before a draft may be applied, and the sample text a font's preview
// shows.
//
//   const moved = remapGlyph(font, '?3', 'ß', baselines);   // throws "fonts.mappingRequired"
//   if (!canApply(drafts)) show('fonts.mappingRequired');
import type { StitchFont, StitchGlyph } from '../document/model';
import { familyKey } from './stitchFontLibrary';

/** One character that is not a control character. */
export const isSingleCharacter = (c: string) => [...c].length === 1 && !/^[\u0000-\u001f]$/u.test(c);

/** Glyph keys that are unclear: not one character, not the glyph's character, or a character several glyphs share. */
export function unclearKeys(font: Pick<StitchFont, 'glyphs'>): Set<string> {
  const counts = new Map<string, number>();
  for (const g of Object.values(font.glyphs)) counts.set(g.character, (counts.get(g.character) ?? 0) + 1);
  const out = new Set<string>();
  for (const [key, g] of Object.entries(font.glyphs)) if (!isSingleCharacter(key) || key !== g.character || (counts.get(g.character) ?? 0) > 1) out.add(key);
  return out;
}

/** Whether every included font has glyphs and none unclear. */
export const canApply = (fonts: readonly Pick<StitchFont, 'glyphs'>[]) => fonts.every((f) => Object.keys(f.glyphs).length > 0 && unclearKeys(f).size === 0);

/** Every glyph whose key is not its character, whose character is unique and free as a key, moves to that key. */
function cleanedKeys(glyphs: Record<string, StitchGlyph>): Record<string, StitchGlyph> {
  const counts = new Map<string, number>();
  for (const g of Object.values(glyphs)) counts.set(g.character, (counts.get(g.character) ?? 0) + 1);
  const out = { ...glyphs };
  for (const [key, g] of Object.entries(glyphs)) {
    if (key === g.character || counts.get(g.character) !== 1 || g.character in out) continue;
    delete out[key];
    out[g.character] = g;
  }
  return out;
}

/** Key to new baseline, from the descender rule, for the characters given. */
export type DescenderRule = (glyphs: Readonly<Record<string, StitchGlyph>>, characters: readonly string[]) => Readonly<Record<string, number>>;

const withBaselines = (glyphs: Readonly<Record<string, StitchGlyph>>, baselines: Readonly<Record<string, number>>) =>
  Object.fromEntries(Object.entries(glyphs).map(([k, g]) => [k, k in baselines ? { ...g, baselineMm: baselines[k]! } : g]));

/**
 * The font with the glyph under `key` moved to `character` (one
 * non-control character no other glyph uses, else "fonts.mappingRequired"),
 * the keys cleaned up, and for a "letters" font the descender rule applied
 * to the moved character.
 */
export function remapGlyph(font: StitchFont, key: string, character: string, descender: DescenderRule): StitchFont {
  const glyph = font.glyphs[key];
  const taken = Object.entries(font.glyphs).some(([k, g]) => k !== key && g.character === character);
  if (!glyph || !isSingleCharacter(character) || taken) throw new Error('fonts.mappingRequired');
  const rest = { ...font.glyphs };
  delete rest[key];
  let glyphs = cleanedKeys({ ...rest, [character]: { ...glyph, character } });
  if (font.source === 'letters') glyphs = withBaselines(glyphs, descender(glyphs, [character]));
  return { ...font, glyphs };
}

export function removeGlyph(font: StitchFont, key: string): StitchFont {
  const rest = { ...font.glyphs };
  delete rest[key];
  return { ...font, glyphs: cleanedKeys(rest) };
}

/** The leftmost x and lowest (largest) y of the glyph's needle points; "Glyph has no needle commands" without any. */
function needleCorner(glyph: StitchGlyph): { x: number; y: number } {
  let x = Infinity;
  let y = -Infinity;
  for (const s of glyph.stitches) {
    if (s.cmd !== 'stitch') continue;
    x = Math.min(x, s.x);
    y = Math.max(y, s.y);
  }
  if (x === Infinity) throw new Error('Glyph has no needle commands');
  return { x, y };
}

/**
 * The other fonts with the current font's metrics scaled onto them by the
 * ratio of their nominal heights: advances, offsets (to the leftmost needle
 * point), baselines (to the lowest needle point) and gaps, for the glyphs
 * both have. Fonts of the same height are left as they are. Fails with
 * "Different stitch font families", "Invalid stitch font size ratio" or
 * "Glyph has no needle commands".
 */
export function alignSizes(current: StitchFont, others: readonly StitchFont[]): StitchFont[] {
  return others.map((other) => {
    if (familyKey(other.family) !== familyKey(current.family)) throw new Error('Different stitch font families');
    if (Math.abs(other.nominalHeightMm - current.nominalHeightMm) <= 1e-6) return other;
    const r = other.nominalHeightMm / current.nominalHeightMm;
    if (!Number.isFinite(r) || r <= 0) throw new Error('Invalid stitch font size ratio');
    const glyphs: Record<string, StitchGlyph> = { ...other.glyphs };
    for (const [key, theirs] of Object.entries(other.glyphs)) {
      const mine = current.glyphs[key];
      if (!mine) continue;
      const from = needleCorner(mine);
      const to = needleCorner(theirs);
      glyphs[key] = {
        ...theirs,
        advanceMm: mine.advanceMm * r,
        offsetXMm: (from.x + mine.offsetXMm) * r - to.x,
        baselineMm: to.y - (from.y - mine.baselineMm) * r,
      };
    }
    return { ...other, glyphs, letterSpacingMm: current.letterSpacingMm * r, wordSpacingMm: current.wordSpacingMm * r };
  });
}

const MAX_GLYPHS = 4096;

/** Same advance, baseline, offset, thread colours in order (any case) and the same commands at the same points. */
function sameGlyph(a: StitchGlyph, b: StitchGlyph): boolean {
  return (
    a.advanceMm === b.advanceMm &&
    a.baselineMm === b.baselineMm &&
    a.offsetXMm === b.offsetXMm &&
    a.threads.length === b.threads.length &&
    a.threads.every((t, i) => t.hex.toLowerCase() === b.threads[i]!.hex.toLowerCase()) &&
    a.stitches.length === b.stitches.length &&
    a.stitches.every((st, i) => st.cmd === b.stitches[i]!.cmd && st.x === b.stitches[i]!.x && st.y === b.stitches[i]!.y)
  );
}

const sameHeight = (a: StitchFont, b: StitchFont) => Math.abs(a.nominalHeightMm - b.nominalHeightMm) <= Math.max(1e-6, a.nominalHeightMm * 1e-6);

/** Whether `other` can be merged into `primary`: another font of the same nominal height. */
export const canMerge = (primary: StitchFont, other: StitchFont) => primary.id !== other.id && sameHeight(primary, other);

/**
 * The other font's glyphs joined into the primary font: a glyph under its
 * own character (lower-cased with `lowerCase` when that is one character)
 * joins under it while it is free; a glyph identical to the one there is
 * dropped; any other joins under "?merge:<character>:<n>", to be mapped in
 * the review. Lower-cased letters of a "letters" font get the descender
 * rule. The result is a favourite when either was, and a "letters" font
 * when either was. Fails with "fonts.mergeError" for equal ids, different
 * heights or more than 4,096 glyphs.
 */
export function mergeFonts(primary: StitchFont, other: StitchFont, lowerCase: boolean, descender: DescenderRule): StitchFont {
  if (!canMerge(primary, other)) throw new Error('fonts.mergeError');
  const glyphs: Record<string, StitchGlyph> = { ...primary.glyphs };
  const lowered: string[] = [];
  for (const [key, glyph] of Object.entries(other.glyphs)) {
    const own = key === glyph.character;
    const lower = own && lowerCase ? glyph.character.toLowerCase() : glyph.character;
    const character = isSingleCharacter(lower) ? lower : glyph.character;
    const moved = character === glyph.character ? glyph : { ...glyph, character };
    const there = glyphs[character];
    if (own && !there) {
      glyphs[character] = moved;
      if (character !== glyph.character) lowered.push(character);
    } else if (!(there && sameGlyph(there, moved))) {
      let n = 1;
      while (`?merge:${character}:${n}` in glyphs) n++;
      glyphs[`?merge:${character}:${n}`] = moved;
    }
  }
  if (Object.keys(glyphs).length > MAX_GLYPHS) throw new Error('fonts.mergeError');
  let merged: StitchFont = {
    ...primary,
    glyphs,
    source: primary.source === 'letters' || other.source === 'letters' ? 'letters' : primary.source,
    ...((primary.favorite || other.favorite) && { favorite: true as const }),
  };
  if (other.source === 'letters' && lowered.length > 0) merged = { ...merged, glyphs: withBaselines(merged.glyphs, descender(merged.glyphs, lowered)) };
  return merged;
}

/** A font that can be merged into one of the review's: `draft` is its index among the review's fonts; none for a library font. */
export interface MergeCandidate {
  readonly key: string;
  readonly font: StitchFont;
  readonly draft?: number;
}

export interface MergeOptions {
  readonly lowerCase: boolean;
  /** When the families differ, also merge every other size of the primary's family with the one font of the other family of its height. */
  readonly allSizes: boolean;
  readonly descender: DescenderRule;
}

/**
 * The review's fonts after `chosen` is merged into font `index` (with all
 * sizes, each other size of its family into its single match of the
 * chosen's family, none where there are two or none), and the candidates
 * consumed, each once. `candidatesOf(k)` gives the fonts font k can take.
 * Fails as mergeFonts does.
 */
export function mergeAcrossSizes(
  fonts: readonly StitchFont[],
  index: number,
  chosen: MergeCandidate,
  candidatesOf: (k: number) => readonly MergeCandidate[],
  options: MergeOptions,
): { fonts: StitchFont[]; consumed: MergeCandidate[] } {
  const primaryFamily = familyKey(fonts[index]!.family);
  const otherFamily = familyKey(chosen.font.family);
  const pairs: [number, MergeCandidate][] = [[index, chosen]];
  if (options.allSizes && otherFamily !== primaryFamily) {
    fonts.forEach((f, k) => {
      if (k === index || familyKey(f.family) !== primaryFamily) return;
      const matches = candidatesOf(k).filter((c) => familyKey(c.font.family) === otherFamily);
      if (matches.length === 1) pairs.push([k, matches[0]!]);
    });
  }
  const merged = [...fonts];
  const consumed: MergeCandidate[] = [];
  for (const [k, candidate] of pairs) {
    if (consumed.some((c) => c.key === candidate.key)) continue;
    consumed.push(candidate);
    merged[k] = mergeFonts(merged[k]!, candidate.font, options.lowerCase, options.descender);
  }
  return { fonts: merged, consumed };
}

/** The preview's text: the font's letters, else its digits, else the sample words it can write (in its case), else "Abc"/"agypqj", else its first keys. */
export function sampleText(font: Pick<StitchFont, 'glyphs'>, sampleWords: string): string {
  const keys = Object.keys(font.glyphs).filter(isSingleCharacter);
  const letters = keys.filter((k) => /\p{L}/u.test(k));
  if (letters.length > 0) return letters.join('');
  const digits = keys.filter((k) => /\p{Nd}/u.test(k));
  if (digits.length > 0) return digits.join('');
  const has = (c: string) => c === ' ' || c in font.glyphs;
  const writable = (w: string) => [...w].every(has);
  const words = sampleWords.split(/\s+/).filter(Boolean);
  for (const cased of [(w: string) => w, (w: string) => w.toUpperCase(), (w: string) => w.toLowerCase()]) {
    const kept = words.map(cased).filter(writable);
    if (kept.length > 0) return kept.join(' ');
  }
  const fallback = ['Abc', 'agypqj'].filter(writable);
  if (fallback.length > 0) return fallback.join(' ');
  return Object.keys(font.glyphs).slice(0, 6).join('');
}
