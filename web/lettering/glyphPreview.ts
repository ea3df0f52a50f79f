// The drawing of stitch glyphs as SVG lines (jumps and trims break a line, a
// colour change starts the next colour): one glyph for the library and the
// review, in a view box padded by 3 % of its larger side; a laid-out stitch
// text for the text dialog's preview, in its threads' colours.
//
//   const { viewBox, runs } = glyphDrawing(glyph, font.multicolor === true);
//   const lines = stitchPreviewLines(objects, (id) => overrides[id] ?? id);
import type { DesignObject, Stitch, StitchGlyph } from '../document/model';
import { objectStitches } from '../document/text/textLayout';

export const NEUTRAL_GLYPH_COLOR = '#28313b';

export interface GlyphDrawing {
  readonly viewBox: string;
  readonly runs: readonly { readonly d: string; readonly color: string }[];
}

const n3 = (v: number) => (Math.round(v * 1000) / 1000).toString();

interface Box {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

/**
 * Adds the stitches' needle runs to `paths`, one path per colour: jumps and
 * trims lift the pen, a colour change moves on to the next thread, whose
 * colour `colorOf` gives. Grows `box` over the needle points.
 */
function addRuns(stitches: readonly Stitch[], colorOf: (thread: number) => string | null, paths: Map<string | null, string>, box: Box) {
  let thread = 0;
  let pen = false;
  for (const s of stitches) {
    if (s.cmd === 'stitch') {
      const color = colorOf(thread);
      paths.set(color, `${paths.get(color) ?? ''}${pen ? 'L' : 'M'}${n3(s.x)} ${n3(s.y)}`);
      pen = true;
      box.minX = Math.min(box.minX, s.x);
      box.minY = Math.min(box.minY, s.y);
      box.maxX = Math.max(box.maxX, s.x);
      box.maxY = Math.max(box.maxY, s.y);
    } else {
      if (s.cmd === 'colorChange') thread++;
      pen = false;
    }
  }
}

const emptyBox = (): Box => ({ minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity });

export function glyphDrawing(glyph: Pick<StitchGlyph, 'stitches' | 'threads'>, multicolor: boolean): GlyphDrawing {
  const paths = new Map<string | null, string>();
  const box = emptyBox();
  addRuns(glyph.stitches, (thread) => (multicolor ? (glyph.threads[thread]?.hex ?? NEUTRAL_GLYPH_COLOR) : NEUTRAL_GLYPH_COLOR), paths, box);
  const runs = [...paths].map(([color, d]) => ({ d, color: color! }));
  const { minX, minY, maxX, maxY } = box;
  if (!(minX <= maxX)) return { viewBox: '0 0 1 1', runs };
  const pad = Math.max(1, 0.03 * Math.max(maxX - minX, maxY - minY));
  return { viewBox: `${n3(minX - pad)} ${n3(minY - pad)} ${n3(maxX - minX + 2 * pad)} ${n3(maxY - minY + 2 * pad)}`, runs };
}

/**
 * The laid-out glyph objects of a stitch text as needle runs, one path per
 * colour: `colorOf` maps a part's palette id to its colour, or null for the
 * text colour. Null when no object has a needle stitch.
 */
export function stitchPreviewLines(
  objects: readonly DesignObject[],
  colorOf: (paletteId: string) => string | null,
): { runs: { d: string; color: string | null }[]; bounds: Box } | null {
  const paths = new Map<string | null, string>();
  const box = emptyBox();
  for (const o of objects) {
    const threadIds = o.stitchSource?.threadIds ?? [];
    addRuns(objectStitches(o), (thread) => colorOf(threadIds[thread] ?? o.colorId), paths, box);
  }
  return box.minX <= box.maxX ? { runs: [...paths].map(([color, d]) => ({ d, color })), bounds: box } : null;
}
