// The drawing of a stitch glyph for the library and the review: its needle
// runs as SVG lines (jumps and trims break a line, a colour change starts the
// next colour), in a view box padded by 3 % of its larger side.
//
//   const { viewBox, runs } = glyphDrawing(glyph, font.multicolor === true);
import type { StitchGlyph } from '../document/model';

export const NEUTRAL_GLYPH_COLOR = '#28313b';

export interface GlyphDrawing {
  readonly viewBox: string;
  readonly runs: readonly { readonly d: string; readonly color: string }[];
}

const n3 = (v: number) => (Math.round(v * 1000) / 1000).toString();

export function glyphDrawing(glyph: Pick<StitchGlyph, 'stitches' | 'threads'>, multicolor: boolean): GlyphDrawing {
  const runs: { d: string; color: string }[] = [];
  let thread = 0;
  let d = '';
  let pen = false;
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  const color = () => (multicolor ? (glyph.threads[thread]?.hex ?? NEUTRAL_GLYPH_COLOR) : NEUTRAL_GLYPH_COLOR);
  const flush = () => {
    if (d) runs.push({ d, color: color() });
    d = '';
    pen = false;
  };
  for (const s of glyph.stitches) {
    if (s.cmd === 'stitch') {
      d += `${pen ? 'L' : 'M'}${n3(s.x)} ${n3(s.y)}`;
      pen = true;
      minX = Math.min(minX, s.x);
      minY = Math.min(minY, s.y);
      maxX = Math.max(maxX, s.x);
      maxY = Math.max(maxY, s.y);
    } else if (s.cmd === 'colorChange') {
      flush();
      thread++;
    } else pen = false;
  }
  flush();
  if (!(minX <= maxX)) return { viewBox: '0 0 1 1', runs };
  const pad = Math.max(1, 0.03 * Math.max(maxX - minX, maxY - minY));
  return { viewBox: `${n3(minX - pad)} ${n3(minY - pad)} ${n3(maxX - minX + 2 * pad)} ${n3(maxY - minY + 2 * pad)}`, runs };
}
