// Previews of fonts: a text drawn in the font as SVG path data, for the font
// lists, computed in the font worker (or here when no worker runs), bounded
// in commands and size so that no font can make the list slow.
//
//   const preview = fontPreview(parseFontFile(bytes, name).font, name);   // { name: {d, viewBox, ratio}, sample }
import type { Anchor, Path } from '../document/model';
import type { LetteringFont } from './fontFront';
import { capHeightUnits, layoutOutlineText } from './outlineLayout';
import { FontLoadError } from './fontErrors';

export interface TextPreview {
  readonly d: string;
  readonly viewBox: string;
  readonly ratio: number;
}

export interface FontPreview {
  readonly name: TextPreview | null;
  readonly sample: TextPreview | null;
}

const MAX_CHARACTERS = 256;
const MAX_COMMANDS = 16_000;
const MAX_PATH_TEXT = 128 * 1024;
const SAMPLES = ['Abc', 'ABC', 'ابت', 'אבג', 'Αβγ', 'Абв', '文字例', 'अआइ', '012'];

const n2 = (v: number) => (Math.round(v * 100) / 100).toString();

/** SVG path data of closed design paths, with 2 decimals. */
export function pathData(paths: readonly Path[]): string {
  let d = '';
  for (const path of paths) {
    for (const s of path.subpaths) {
      const [first, ...rest] = s.anchors;
      if (!first) continue;
      d += `M${n2(first.p.x)} ${n2(first.p.y)}`;
      const segment = (from: Anchor, to: Anchor) =>
        from.hOut || to.hIn
          ? `C${n2((from.hOut ?? from.p).x)} ${n2((from.hOut ?? from.p).y)} ${n2((to.hIn ?? to.p).x)} ${n2((to.hIn ?? to.p).y)} ${n2(to.p.x)} ${n2(to.p.y)}`
          : `L${n2(to.p.x)} ${n2(to.p.y)}`;
      let previous = first;
      for (const a of rest) {
        d += segment(previous, a);
        previous = a;
      }
      d += `${segment(previous, first)}Z`;
    }
  }
  return d;
}

/** The text drawn at 1000 units to the em; null when a glyph is missing or nothing is drawn; "font-preview-limit" beyond the bounds. */
export function renderPreview(font: LetteringFont, text: string): TextPreview | null {
  const characters = [...text].slice(0, MAX_CHARACTERS);
  let commands = 0;
  const empty = JSON.stringify(font.glyph(0)?.path.commands ?? null);
  for (const c of characters) {
    if (/\s/u.test(c)) continue;
    const index = font.charToGlyphIndex(c);
    const glyph = index > 0 ? font.glyph(index) : undefined;
    if (!glyph || glyph.name === '.notdef' || JSON.stringify(glyph.path.commands) === empty) return null;
    commands += glyph.path.commands.length;
  }
  if (commands > MAX_COMMANDS) throw new FontLoadError('font-preview-limit');
  // 1000 units to the em: the layout scales the cap height to the height asked for.
  const layout = layoutOutlineText(font, characters.join(''), { heightMm: (1000 * capHeightUnits(font)) / font.unitsPerEm, letterSpacingMm: 0 });
  const b = layout.bounds;
  if (!b) return null;
  if (![b.minX, b.minY, b.maxX, b.maxY].every(Number.isFinite)) throw new FontLoadError('font-preview-limit');
  const d = pathData(layout.glyphs.map((g) => g.path));
  if (d.length > MAX_PATH_TEXT) throw new FontLoadError('font-preview-limit');
  const width = Math.max(1, b.maxX - b.minX);
  const height = Math.max(1, b.maxY - b.minY);
  return { d, viewBox: `${n2(b.minX)} ${n2(b.minY)} ${n2(width)} ${n2(height)}`, ratio: width / height };
}

function sampleOf(font: LetteringFont): TextPreview | null {
  for (const s of SAMPLES) {
    const p = renderPreview(font, s);
    if (p) return p;
  }
  // Else the first characters of the font's own map that render, past the controls.
  const picked: string[] = [];
  let tested = 0;
  for (const code of font.codePoints()) {
    if (tested >= 48 || picked.length >= 3) break;
    if (code < 33 || (code >= 127 && code <= 159) || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) continue;
    tested++;
    const c = String.fromCodePoint(code);
    if (renderPreview(font, c)) picked.push(c);
  }
  return picked.length > 0 ? renderPreview(font, picked.join('')) : null;
}

/** The preview of a font: its own name and a sample text, each drawn in it. */
export function fontPreview(font: LetteringFont, fullName: string): FontPreview {
  return { name: renderPreview(font, fullName), sample: sampleOf(font) };
}
