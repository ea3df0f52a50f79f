// Outline lettering's layout: a text set in an outline font at a cap height,
// as one closed design path per drawn glyph, lines stacked 1.2 em apart, with
// kerning and letter spacing; and the stitch mode an "auto" text resolves to.
//
// Font units grow upward; design millimetres grow downward, so font y maps
// to -y × scale and later lines lie below earlier ones.
//
//   const { glyphs, missingChars, bounds } = layoutOutlineText(font, 'Anna', { heightMm: 20, letterSpacingMm: 0 });
//   const mode = resolvedStitchMode(font, 20, 'auto');   // 'satin-centerline'
import type { PathCommand } from 'opentype.js';
import type { Anchor, Path, Point, SubPath } from '../document/model';
import type { Bounds } from '../document/paths/paths';
import { glyphIndexForCharacter, type OutlineFont } from '../document/text/glyphAliases';
import type { GlyphAlias, TextGenerator } from '../document/text/textGenerators';
import type { LetteringFont } from './fontFront';

export type StitchMode = NonNullable<TextGenerator['stitchMode']>;
export type ResolvedStitchMode = Exclude<StitchMode, 'auto'>;
export const STITCH_MODES: readonly StitchMode[] = ['auto', 'satin-centerline', 'satin-contour', 'fill'];

export interface OutlineLayoutOptions {
  readonly heightMm: number;
  readonly letterSpacingMm: number;
  readonly glyphAliases?: Readonly<Record<string, GlyphAlias>>;
}

export interface OutlineLayout {
  readonly glyphs: readonly { readonly char: string; readonly path: Path }[];
  readonly missingChars: readonly string[];
  readonly bounds: Bounds | null;
}

const SAME_POINT_MM = 0.0001;
const MIN_SUBPATH_MM = 0.05;
const SMOOTH_SINE = 0.05;

/** The cap height in font units: the declared one, else the top of "H", else 0.7 em. */
export function capHeightUnits(font: OutlineFont & Partial<Pick<LetteringFont, 'declaredCapHeight'>>): number {
  if (font.declaredCapHeight && font.declaredCapHeight > 0) return font.declaredCapHeight;
  try {
    const h = font.charToGlyphIndex('H');
    const top = h > 0 ? font.glyph(h)?.path.boundingBox.y2 : undefined;
    if (top !== undefined && Number.isFinite(top) && top > 0) return top;
  } catch {
    // An unreadable "H" gives no cap height; the em fallback stands.
  }
  return 0.7 * font.unitsPerEm;
}

const isSmooth = (a: Anchor) => {
  if (!a.hIn || !a.hOut) return false;
  const ax = a.p.x - a.hIn.x;
  const ay = a.p.y - a.hIn.y;
  const bx = a.hOut.x - a.p.x;
  const by = a.hOut.y - a.p.y;
  const la = Math.hypot(ax, ay);
  const lb = Math.hypot(bx, by);
  if (la <= 1e-9 || lb <= 1e-9 || ax * bx + ay * by <= 0) return false;
  return Math.abs(ax * by - ay * bx) / (la * lb) < SMOOTH_SINE;
};

interface Building {
  p: Point;
  hIn: Point | null;
  hOut: Point | null;
}

function closeSubpath(anchors: Building[]): SubPath | null {
  if (anchors.length >= 2) {
    const first = anchors[0]!;
    const last = anchors.at(-1)!;
    if (Math.hypot(first.p.x - last.p.x, first.p.y - last.p.y) <= SAME_POINT_MM) {
      anchors.pop();
      first.hIn = last.hIn;
    }
  }
  const hasHandle = anchors.some((a) => a.hIn || a.hOut);
  if (anchors.length < 3 && !(anchors.length === 2 && hasHandle)) return null;
  const xs = anchors.map((a) => a.p.x);
  const ys = anchors.map((a) => a.p.y);
  const wide = Math.max(...xs) - Math.min(...xs) >= MIN_SUBPATH_MM || Math.max(...ys) - Math.min(...ys) >= MIN_SUBPATH_MM;
  if (!wide) return null;
  return { closed: true, anchors: anchors.map((a) => ({ p: a.p, hIn: a.hIn, hOut: a.hOut, smooth: isSmooth({ ...a, smooth: false }) })) };
}

/** The glyph commands as closed design sub-paths, each point mapped by `at`; null when no sub-path is kept. */
export function glyphOutline(commands: readonly unknown[], at: (x: number, y: number) => Point): Path | null {
  const subpaths: SubPath[] = [];
  let current: Building[] = [];
  const end = () => {
    const sub = closeSubpath(current);
    if (sub) subpaths.push(sub);
    current = [];
  };
  const point = (x: number | undefined, y: number | undefined) => at(x ?? 0, y ?? 0);
  const lerp = (a: Point, b: Point, t: number): Point => ({ x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t });
  for (const raw of commands) {
    const c = raw as PathCommand;
    const previous = current.at(-1);
    switch (c.type) {
      case 'M':
        end();
        current.push({ p: point(c.x, c.y), hIn: null, hOut: null });
        break;
      case 'L':
        current.push({ p: point(c.x, c.y), hIn: null, hOut: null });
        break;
      case 'C': {
        const p = point(c.x, c.y);
        if (previous) previous.hOut = point(c.x1, c.y1);
        current.push({ p, hIn: point(c.x2, c.y2), hOut: null });
        break;
      }
      case 'Q': {
        const p = point(c.x, c.y);
        const control = point(c.x1, c.y1);
        if (previous) previous.hOut = lerp(previous.p, control, 2 / 3);
        current.push({ p, hIn: lerp(p, control, 2 / 3), hOut: null });
        break;
      }
      case 'Z':
        end();
        break;
    }
  }
  end();
  return subpaths.length > 0 ? { subpaths } : null;
}

function pathBox(path: Path, box: { minX: number; minY: number; maxX: number; maxY: number }) {
  for (const s of path.subpaths) {
    for (const a of s.anchors) {
      for (const p of [a.p, a.hIn, a.hOut]) {
        if (!p) continue;
        box.minX = Math.min(box.minX, p.x);
        box.minY = Math.min(box.minY, p.y);
        box.maxX = Math.max(box.maxX, p.x);
        box.maxY = Math.max(box.maxY, p.y);
      }
    }
  }
}

const isWhiteSpace = (c: string) => /^\s$/u.test(c);

/**
 * The text laid out at the cap height: one path per drawn glyph, the
 * characters without a glyph (white space aside; each advances half an em),
 * and the box of every anchor and handle, or null when nothing is drawn.
 */
export function layoutOutlineText(
  font: OutlineFont & Partial<Pick<LetteringFont, 'declaredCapHeight' | 'kerning'>>,
  text: string,
  options: OutlineLayoutOptions,
): OutlineLayout {
  const scale = options.heightMm / capHeightUnits(font);
  const lineStep = 1.2 * font.unitsPerEm * scale;
  const aliases = options.glyphAliases ?? {};
  const glyphs: { char: string; path: Path }[] = [];
  const missing = new Set<string>();
  const box = { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
  text.split('\n').forEach((line, row) => {
    const baseline = row * lineStep;
    let pen = 0;
    let before = 0;
    for (const c of line) {
      const index = glyphIndexForCharacter(font, c, aliases[c]);
      let glyph;
      try {
        glyph = index > 0 ? font.glyph(index) : undefined;
      } catch {
        glyph = undefined;
      }
      if (!glyph) {
        pen += 0.5 * font.unitsPerEm * scale + options.letterSpacingMm;
        if (!isWhiteSpace(c)) missing.add(c);
        before = 0;
        continue;
      }
      if (before > 0 && font.kerning) pen += font.kerning(before, index) * scale;
      const x0 = pen;
      const path = glyphOutline(glyph.path.commands, (x, y) => ({ x: x0 + x * scale, y: baseline - y * scale }));
      if (path) {
        glyphs.push({ char: c, path });
        pathBox(path, box);
      }
      pen += (glyph.advanceWidth ?? 0) * scale + options.letterSpacingMm;
      before = index;
    }
  });
  const bounds = box.minX <= box.maxX ? box : null;
  return { glyphs, missingChars: [...missing], bounds };
}

const SAMPLE = 'ABDEHMRSTabdeghmnos&';
const complexity = new WeakMap<OutlineFont, boolean>();

/**
 * Whether the font's letters are too intricate for satin: its sample glyphs
 * give no outline, or their command counts (median 90, 90th percentile 130)
 * or contour counts (median 6) say so. Cached per font.
 */
export function isComplexFont(font: OutlineFont): boolean {
  const known = complexity.get(font);
  if (known !== undefined) return known;
  let indices = [...new Set([...SAMPLE].map((c) => font.charToGlyphIndex(c)).filter((i) => i > 0))];
  if (indices.length === 0) indices = Array.from({ length: Math.min(24, font.numGlyphs - 1) }, (_, i) => i + 1);
  const commands: number[] = [];
  const contours: number[] = [];
  for (const i of indices) {
    let list: readonly unknown[] = [];
    try {
      list = font.glyph(i)?.path.commands ?? [];
    } catch {
      list = [];
    }
    if (list.length === 0) continue;
    commands.push(list.length);
    contours.push(list.filter((c) => (c as PathCommand).type === 'M').length);
  }
  const sorted = (values: number[]) => [...values].sort((a, b) => a - b);
  const at = (values: number[], f: number) => sorted(values)[Math.floor(f * values.length)]!;
  const complex = commands.length === 0 || at(commands, 0.5) >= 90 || at(commands, 0.9) >= 130 || at(contours, 0.5) >= 6;
  complexity.set(font, complex);
  return complex;
}

/** "auto" becomes fill from 18 mm or for a complex font, else satin along the centre line; other modes stay. */
export function resolvedStitchMode(font: OutlineFont, heightMm: number, mode: StitchMode): ResolvedStitchMode {
  if (mode !== 'auto') return mode;
  return heightMm >= 18 || isComplexFont(font) ? 'fill' : 'satin-centerline';
}
