// Stitch-text layout: a stitch text set as one design object per glyph, in
// rows or along a path, with its colours and the identity of the objects it
// replaces; the font cut down to the glyphs a text uses; the font stitches of
// a glyph object in design coordinates; and the arc positions that place a
// text on a closed path.
//
// A glyph object holds one open sub-path per run of needle stitches and,
// after them, three one-anchor frame markers; the markers move with the
// needle points, so the glyph's pose can always be read back (stitchTextPose).
//
//   const objects = layoutStitchText(genId, generator, previous, { points, closed: false });
//   const stitches = objectStitches(objects[0]);
import { PolylineWalker } from '../../engine/geometry';
import { randomUuid } from '../../platform/uuid';
import type { DerivedRules, FollowedLine } from '../derivedRules';
import { isMulticolorFont } from '../generators/generators';
import {
  devFreeze,
  type Anchor,
  type DesignObject,
  type Generator,
  type Path,
  type Point,
  type Stitch,
  type StitchFont,
  type StitchGlyph,
  type SubPath,
} from '../model';
import { FontTextError, stitchTextPose, type StitchTextGenerator } from './textGenerators';

const MAX_GLYPHS = 4096;
/** Rows stand this many nominal letter heights apart. */
const ROW_PITCH = 1.4;
const MIN_FRAME_MM = 0.001;

const normalizedText = (text: string) => text.replace(/\r\n?/g, '\n');

/** The characters of the text (line breaks normalised) that the font lacks, spaces and line breaks aside, each once. */
export function missingStitchCharacters(font: StitchFont, text: string): string[] {
  const missing = new Set<string>();
  for (const c of normalizedText(text)) if (c !== ' ' && c !== '\n' && !font.glyphs[c]) missing.add(c);
  return [...missing];
}

const multicolor = (font: StitchFont) => isMulticolorFont({ kind: 'stitch-text', font });

/** The font with deep copies of only these characters' glyphs; `multicolor` is the font's, or when absent whether its threads use more than one colour. */
export function subsetStitchFont(font: StitchFont, characters: Iterable<string>): StitchFont {
  const glyphs: Record<string, StitchGlyph> = {};
  for (const c of characters) if (font.glyphs[c]) glyphs[c] = structuredClone(font.glyphs[c]!);
  return devFreeze({ ...font, glyphs, multicolor: multicolor(font) });
}

/** The glyph's stitches in design coordinates: every command, its point mapped by the pose. Objects without font stitches have none. */
export function objectStitches(object: Pick<DesignObject, 'path' | 'stitchSource'>): Stitch[] {
  if (!object.stitchSource) return [];
  const pose = stitchTextPose(object);
  return object.stitchSource.glyph.stitches.map((s) => ({ ...pose(s), cmd: s.cmd }));
}

/** The smallest and largest of the values (spreading a long list into Math.min would overflow the call stack). */
function extent(values: Iterable<number>): { min: number; max: number } | null {
  let min = Infinity;
  let max = -Infinity;
  for (const v of values) {
    if (v < min) min = v;
    if (v > max) max = v;
  }
  return min <= max ? { min, max } : null;
}

const segmentLength = (a: Point, b: Point) => Math.sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));

/** The arc length, from the first point, of the point's nearest projection onto the closed polyline (the first minimum wins). */
export function arcPositionOnClosedPath(points: readonly Point[], point: Point): number {
  let best = Infinity;
  let at = 0;
  let travelled = 0;
  for (let i = 0; i < points.length; i++) {
    const a = points[i]!;
    const b = points[(i + 1) % points.length]!;
    const dx = b.x - a.x;
    const dy = b.y - a.y;
    const length = segmentLength(a, b);
    const t = length > 0 ? Math.min(1, Math.max(0, ((point.x - a.x) * dx + (point.y - a.y) * dy) / (length * length))) : 0;
    const ex = a.x + dx * t - point.x;
    const ey = a.y + dy * t - point.y;
    const d = ex * ex + ey * ey;
    if (d < best) {
      best = d;
      at = travelled + t * length;
    }
    travelled += length;
  }
  return at;
}

function pointAtArc(points: readonly Point[], closed: boolean, s: number): Point {
  const walker = new PolylineWalker(points, closed);
  try {
    return walker.at(s).p;
  } finally {
    walker.dispose();
  }
}

/**
 * The default start of a text on a closed polyline, as an arc length from
 * the first point: the middle of the longest run of consecutive points at
 * the largest y (within 1e-6; the lowest stretch on screen). When every
 * point lies there, 0.
 */
export function closedPathBaseArc(points: readonly Point[]): number {
  const n = points.length;
  if (n < 2) return 0;
  const lowest = extent(points.map((p) => p.y))!.max;
  const low = points.map((p) => Math.abs(p.y - lowest) <= 1e-6);
  if (low.every(Boolean)) return 0;
  const next = (i: number) => (i + 1) % n;
  const arcAt: number[] = [0];
  for (let i = 1; i < n; i++) arcAt.push(arcAt[i - 1]! + segmentLength(points[i - 1]!, points[i]!));
  const total = arcAt[n - 1]! + segmentLength(points[n - 1]!, points[0]!);
  let best = { from: -1, length: -1 };
  for (let i = 0; i < n; i++) {
    if (!low[i] || low[(i + n - 1) % n]) continue;
    let length = 0;
    for (let j = i; low[next(j)]; j = next(j)) length += segmentLength(points[j]!, points[next(j)]!);
    if (length > best.length) best = { from: i, length };
  }
  return (arcAt[best.from]! + best.length / 2) % total;
}

/** The point at closedPathBaseArc: where a text on the closed polyline starts by default. */
export function closedPathBaseAnchor(points: readonly Point[]): Point {
  if (points.length < 2) return points[0] ? { ...points[0] } : { x: 0, y: 0 };
  return pointAtArc(points, true, closedPathBaseArc(points));
}

interface Placed {
  readonly glyph: StitchGlyph;
  /** The glyph's position: cursor x and row offset. */
  readonly x: number;
  readonly y: number;
  readonly row: number;
}

interface Rows {
  readonly placed: Placed[];
  readonly widths: number[];
}

/** The glyphs placed row by row; fails with "Stitch text glyph limit" beyond 4,096 glyphs. */
function setRows(font: StitchFont, generator: StitchTextGenerator): Rows {
  const spacing = font.letterSpacingMm + generator.letterSpacingMm;
  const placed: Placed[] = [];
  const widths: number[] = [];
  let x = 0;
  let rowHasGlyphs = false;
  // A row's width ends at its last glyph's advance (no spacing after it); a row of spaces only is as wide as its spaces.
  const endRow = () => {
    widths.push(Math.max(0, rowHasGlyphs ? x - spacing : x));
    x = 0;
    rowHasGlyphs = false;
  };
  for (const c of normalizedText(generator.text)) {
    if (c === '\n') endRow();
    else if (c === ' ') x += font.wordSpacingMm;
    else {
      const glyph = font.glyphs[c]!;
      if (placed.length === MAX_GLYPHS) throw new Error('Stitch text glyph limit');
      placed.push({ glyph, x, y: widths.length * font.nominalHeightMm * ROW_PITCH, row: widths.length });
      x += glyph.advanceMm + spacing;
      rowHasGlyphs = true;
    }
  }
  endRow();
  return { placed, widths };
}

const needles = (glyph: StitchGlyph) => glyph.stitches.filter((s) => s.cmd === 'stitch');

/** The glyph's frame: its needle points' top-left corner and points at least 0.001 mm to its right and below it. */
function glyphFrame(glyph: StitchGlyph): [Point, Point, Point] {
  const points = needles(glyph);
  const { min: minX, max: maxX } = extent(points.map((s) => s.x)) ?? { min: 0, max: 0 };
  const { min: minY, max: maxY } = extent(points.map((s) => s.y)) ?? { min: 0, max: 0 };
  return [
    { x: minX, y: minY },
    { x: Math.max(maxX, minX + MIN_FRAME_MM), y: minY },
    { x: minX, y: Math.max(maxY, minY + MIN_FRAME_MM) },
  ];
}

/** One open sub-path per run of needle stitches, then the three frame markers, all placed. */
function glyphPath(glyph: StitchGlyph, frame: readonly Point[], place: (p: Point) => Point): Path {
  const corner = (p: Point): Anchor => ({ p: place(p), hIn: null, hOut: null, smooth: false });
  const runs: SubPath[] = [];
  let run: Point[] = [];
  const endRun = () => {
    if (run.length > 0) runs.push({ anchors: run.map(corner), closed: false });
    run = [];
  };
  for (const s of glyph.stitches) {
    if (s.cmd === 'stitch') run.push(s);
    else endRun();
  }
  endRun();
  return { subpaths: [...runs, ...frame.map((p) => ({ anchors: [corner(p)], closed: false }))] };
}

/** A glyph's pose: where its reference point goes and the direction of its x axis. */
interface Pose {
  readonly origin: Point;
  readonly cos: number;
  readonly sin: number;
  /** Added to the glyph's own coordinates before mirroring. */
  readonly du: number;
  readonly dv: number;
}

function placer(glyph: StitchGlyph, pose: Pose, generator: StitchTextGenerator): (q: Point) => Point {
  return (q) => {
    let u = q.x + glyph.offsetXMm + pose.du;
    let v = q.y - glyph.baselineMm + pose.dv;
    if (generator.mirrorX) u = -u;
    if (generator.mirrorY) v = -v;
    return { x: pose.origin.x + u * pose.cos - v * pose.sin, y: pose.origin.y + u * pose.sin + v * pose.cos };
  };
}

/** The palette ids of the glyph's threads and the object's colour, carrying a user's recolouring of the previous object. */
function glyphColors(glyph: StitchGlyph, generator: StitchTextGenerator, isMulticolor: boolean, before: DesignObject | undefined) {
  const threadIds = glyph.threads.map((t) =>
    isMulticolor
      ? (generator.threadColorIds?.[t.hex.toLowerCase()] ?? generator.threadColorIds?.[t.hex] ?? generator.colorId)
      : (before?.colorId ?? generator.colorId),
  );
  const overridden = isMulticolor && before?.stitchSource !== undefined && before.colorId !== before.stitchSource.threadIds[0];
  return { threadIds, colorId: overridden ? before!.colorId : (threadIds[0] ?? generator.colorId) };
}

/**
 * The glyph objects of a stitch text, one per glyph in text order, set in
 * rows about the generator's origin, or along `line` (the first sub-path of
 * the `pathId` object, flattened). Ids, stops, visibility, locks and
 * rotations carry over from the previous objects at the same positions.
 * Fails with FontTextError "fonts.missing", "fonts.pathUnavailable" or
 * "fonts.pathShort", or with "Stitch text glyph limit".
 */
export function layoutStitchText(genId: string, generator: StitchTextGenerator, previous: readonly DesignObject[], line: FollowedLine | null): DesignObject[] {
  const { font } = generator;
  const missing = missingStitchCharacters(font, generator.text);
  if (missing.length > 0) throw new FontTextError('fonts.missing', missing);
  const { placed, widths } = setRows(font, generator);
  const width = Math.max(0, extent(widths)?.max ?? 0);
  if (generator.pathId !== undefined && (!line || line.points.length < 2)) throw new FontTextError('fonts.pathUnavailable');
  const walker = line && line.points.length >= 2 ? new PolylineWalker(line.points, line.closed) : null;
  try {
    const length = walker?.length ?? 0;
    if (walker && length <= 1e-9) throw new FontTextError('fonts.pathUnavailable');
    if (walker && width > length + 1e-6) throw new FontTextError('fonts.pathShort');
    const heights = extent(placed.flatMap((g) => needles(g.glyph).map((s) => s.y - g.glyph.baselineMm + g.y)));
    const middle = heights ? (heights.min + heights.max) / 2 : 0;
    const anchorArc = walker && line!.closed && generator.pathAnchor ? arcPositionOnClosedPath(line!.points, generator.pathAnchor) : 0;
    const angle = (generator.rotationDeg * Math.PI) / 180;
    const blockPose = { origin: generator.origin, cos: Math.cos(angle), sin: Math.sin(angle) };

    const poseOf = (g: Placed): Pose => {
      if (!walker) return { ...blockPose, du: g.x - width / 2, dv: g.y - middle };
      const centre = g.x + g.glyph.advanceMm / 2;
      const rowWidth = widths[g.row]!;
      const start = generator.align === 'center' ? (length - rowWidth) / 2 : generator.align === 'end' ? length - rowWidth : 0;
      let at = start + centre + anchorArc;
      if (line!.closed) at = ((at % length) + length) % length;
      const { p, tangent } = walker.at(at);
      const offset = generator.baselineOffsetMm ?? 0;
      return { origin: { x: p.x - tangent.y * offset, y: p.y + tangent.x * offset }, cos: tangent.x, sin: tangent.y, du: g.x - centre, dv: g.y };
    };

    const isMulticolor = multicolor(font);
    const rotation = (k: number) => previous[k]?.rotationDeg ?? previous[0]?.rotationDeg;
    return placed.map((g, k) => {
      const frame = glyphFrame(g.glyph);
      const path = glyphPath(g.glyph, frame, placer(g.glyph, poseOf(g), generator));
      const before = previous[k];
      const { threadIds, colorId } = glyphColors(g.glyph, generator, isMulticolor, before);
      const rotationDeg = rotation(k);
      return devFreeze<DesignObject>({
        id: before?.id ?? randomUuid(),
        name: g.glyph.character,
        colorId,
        path,
        params: { mode: 'manual' },
        visible: before?.visible ?? true,
        locked: before?.locked ?? false,
        groupId: genId,
        genId,
        stitchSource: {
          fontId: font.id,
          contentVersion: font.contentVersion,
          glyph: g.glyph,
          threadIds,
          ...(generator.colorOrder === 'safe' && { colorOrderGroup: genId }),
          frameSubpath: path.subpaths.length - 3,
          frame,
        },
        ...(before?.stopAfter && { stopAfter: true as const }),
        ...(rotationDeg !== undefined && { rotationDeg }),
        startLocked: true,
      });
    });
  } finally {
    walker?.dispose();
  }
}

const asStitchText = (generator: Generator) => generator as unknown as StitchTextGenerator;

/** The stitch-text rules the generator edits, the commit step and the lettering tools call. */
export const textRules: Partial<DerivedRules> = {
  layoutStitchText: (genId, generator, objects, line) => layoutStitchText(genId, asStitchText(generator), objects, line),
  subsetStitchFont: (font, characters) => subsetStitchFont(font as StitchFont, characters),
  stitchTextPose,
  closedPathBaseAnchor,
  arcPositionOnClosedPath,
};
