// Drawing inside one sector of a joined symmetry: the wedge between two
// mirror lines of an axis (for one line, a half-plane). Freehand strokes are
// held inside the sector, straight where they run along its edge and fitted
// elsewhere; open strokes and pen paths whose ends lie outside are closed
// along the sector's edge, so that the joined drawing becomes one shape.
//
//   const path = joinedFreehandPath(samples, axis, 2, { smoothing: 0.4, autoClose: true, toleranceMm: 1.5, satin: false });
//   const closed = closePathAlongSector(penPath, axis, 2);
import type { Anchor, Path, Point, SubPath, SymmetryAxis } from '../model';
import { clampPolylineToSector, clipToSector } from '../../engine/joinedSymmetry';
import { detectStrokeClosure, freehandToPath } from '../paths/freehand';

type Axis = Pick<SymmetryAxis, 'center' | 'angleDeg' | 'count'>;

const ON_LINE_MM = 1e-6;
const INSIDE_MM = 1e-7;
const SAME_POINT_MM = 1e-7;

const dist = (a: Point, b: Point) => Math.hypot(a.x - b.x, a.y - b.y);
const lerp = (a: Point, b: Point, t: number): Point => ({ x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t });
const corner = (p: Point): Anchor => ({ p, hIn: null, hOut: null, smooth: false });

/** The sector's two edge directions: angleDeg + k·180/count and the next line. */
function edges(axis: Axis, sector: number): [Point, Point] {
  const step = 180 / axis.count;
  const a = ((axis.angleDeg + sector * step) * Math.PI) / 180;
  const b = a + (step * Math.PI) / 180;
  return [
    { x: Math.cos(a), y: Math.sin(a) },
    { x: Math.cos(b), y: Math.sin(b) },
  ];
}

const cross = (a: Point, b: Point) => a.x * b.y - a.y * b.x;

/** Whether a point lies in the sector: both signed distances to its edge lines at least -1e-7. */
export function insideSector(axis: Axis, sector: number, p: Point): boolean {
  const [d0, d1] = edges(axis, sector);
  const v = { x: p.x - axis.center.x, y: p.y - axis.center.y };
  return cross(d0, v) >= -INSIDE_MM && cross(v, d1) >= -INSIDE_MM;
}

/** The edge lines (0, 1) a point lies on; for one mirror line both edges are that line. */
function linesThrough(axis: Axis, sector: number, p: Point): number[] {
  const v = { x: p.x - axis.center.x, y: p.y - axis.center.y };
  return edges(axis, sector).flatMap((d, i) => (Math.abs(cross(d, v)) <= ON_LINE_MM * Math.max(1, Math.hypot(v.x, v.y)) ? [i] : []));
}

/** Whether two points lie on one edge line of the sector. */
export function onOneBoundary(axis: Axis, sector: number, a: Point, b: Point): boolean {
  const la = linesThrough(axis, sector, a);
  return linesThrough(axis, sector, b).some((l) => la.includes(l));
}

/** Whether the segment from anchor a to anchor b runs along an edge line (its handles too). */
export function segmentOnBoundary(axis: Axis, sector: number, a: Anchor, b: Anchor): boolean {
  return onOneBoundary(axis, sector, a.p, b.p) && [a.hOut, b.hIn].every((h) => !h || onOneBoundary(axis, sector, a.p, h));
}

/** A cubic split at its middle: the new smooth anchor and the shortened neighbours. */
function splitMiddle(a: Anchor, b: Anchor): [Anchor, Anchor, Anchor] {
  const p1 = a.hOut ?? a.p,
    p2 = b.hIn ?? b.p;
  const q0 = lerp(a.p, p1, 0.5),
    q1 = lerp(p1, p2, 0.5),
    q2 = lerp(p2, b.p, 0.5);
  const r0 = lerp(q0, q1, 0.5),
    r1 = lerp(q1, q2, 0.5);
  return [
    { ...a, hOut: a.hOut ? q0 : null },
    { p: lerp(r0, r1, 0.5), hIn: r0, hOut: r1, smooth: true },
    { ...b, hIn: b.hIn ? q2 : null },
  ];
}

/**
 * An open sub-path closed along the sector's edge: segments at either end
 * that run along the edge are dropped (when nothing remains the sub-path is
 * kept as it was), the new ends become corners without outer handles, the
 * axis centre is put in between when the closing segment does not lie on one
 * edge line, and a two-anchor path gets a smooth middle anchor.
 */
export function closeAlongSectorEdge(sub: SubPath, axis: Axis, sector: number): SubPath {
  if (sub.closed) return sub;
  let a = [...sub.anchors];
  while (a.length >= 2 && segmentOnBoundary(axis, sector, a[0]!, a[1]!)) a.shift();
  while (a.length >= 2 && segmentOnBoundary(axis, sector, a[a.length - 2]!, a[a.length - 1]!)) a.pop();
  if (a.length < 2) return sub;
  a[0] = { ...a[0]!, hIn: null, smooth: false };
  a[a.length - 1] = { ...a[a.length - 1]!, hOut: null, smooth: false };
  if (!onOneBoundary(axis, sector, a[a.length - 1]!.p, a[0]!.p)) a.push(corner({ ...axis.center }));
  if (a.length > 2 && dist(a[a.length - 1]!.p, a[0]!.p) <= SAME_POINT_MM) a = a.slice(0, -1);
  if (a.length === 2) a = splitMiddle(a[0]!, a[1]!);
  return { anchors: a, closed: true };
}

/** A pen path whose two ends lie outside the sector, clipped and closed along its edge; any other path as it is. */
export function closePathAlongSector(path: Path, axis: Axis, sector: number): Path {
  const sub = path.subpaths[0];
  if (path.subpaths.length !== 1 || !sub || sub.closed || sub.anchors.length < 2) return path;
  const ends = [sub.anchors[0]!.p, sub.anchors[sub.anchors.length - 1]!.p];
  if (ends.some((p) => insideSector(axis, sector, p))) return path;
  const clipped = clipToSector(path, axis, sector);
  return { subpaths: clipped.subpaths.map((s) => closeAlongSectorEdge(s, axis, sector)) };
}

export interface JoinedFreehandOptions {
  readonly smoothing: number;
  readonly autoClose: boolean;
  /** How near a boundary a sample is pulled onto it: 6 px at the current zoom. */
  readonly toleranceMm: number;
  /** Satin strokes stay open when they start and end outside. */
  readonly satin: boolean;
}

/** Whether the segment from a to b continues the direction of the boundary run so far. */
function continues(dir: Point, a: Point, b: Point): boolean {
  const d = { x: b.x - a.x, y: b.y - a.y };
  const dot = dir.x * d.x + dir.y * d.y;
  return dot >= -1e-9 && Math.abs(cross(dir, d)) <= 1e-7 * Math.max(1, Math.hypot(dir.x, dir.y) * Math.hypot(d.x, d.y));
}

/** A run fitted by the freehand fitting without closing; its points as corners when the fit fails. */
function fittedRun(points: Point[], smoothing: number): Anchor[] {
  if (points.length < 2) return points.map(corner);
  const fit = points.length >= 3 ? freehandToPath(points, { smoothing, autoClose: false }) : null;
  const anchors = fit?.subpaths[0]?.anchors;
  if (!anchors || anchors.length < 2) return points.map(corner);
  // The fit keeps the run's ends where the neighbouring runs meet it.
  return [{ ...anchors[0]!, p: points[0]! }, ...anchors.slice(1, -1), { ...anchors[anchors.length - 1]!, p: points[points.length - 1]! }];
}

/**
 * A freehand stroke drawn in a joined sector: samples held inside it, runs
 * along its edge as straight segments and the rest fitted, clipped to the
 * sector; an open running stroke that starts and ends outside is closed
 * along the edge. Nothing for fewer than 2 points, a stroke under 1.5 mm
 * across, or too few anchors.
 */
export function joinedFreehandPath(samples: readonly Point[], axis: Axis, sector: number, o: JoinedFreehandOptions): Path | null {
  if (samples.length < 2) return null;
  const held: Point[] = [];
  for (const p of clampPolylineToSector(samples, axis, sector, o.toleranceMm))
    if (!held.length || dist(held[held.length - 1]!, p) >= SAME_POINT_MM) held.push(p);
  const s = Math.min(1, Math.max(0, Number.isFinite(o.smoothing) ? o.smoothing : 0));
  const closure = detectStrokeClosure(held, o.autoClose, 45 + 25 * s);
  if (closure.points.length < 2 || closure.diagonal < 1.5) return null;
  let pts = closure.points;
  const onEdge = (i: number) => onOneBoundary(axis, sector, pts[i]!, pts[(i + 1) % pts.length]!);
  const segments = closure.closed ? pts.length : pts.length - 1;
  if (closure.closed) {
    const start = Array.from({ length: segments }, (_, i) => i).find(onEdge);
    if (start === undefined) {
      const whole = freehandToPath(pts, { smoothing: s, autoClose: false });
      const ring = whole?.subpaths[0] && { subpaths: [{ ...whole.subpaths[0], closed: true }] };
      return ring ? clipToSector(ring, axis, sector) : null;
    }
    pts = [...pts.slice(start), ...pts.slice(0, start), pts[start]!];
  }
  // Runs of consecutive segments on, or off, the edge.
  const anchors: Anchor[] = [];
  let i = 0;
  const last = pts.length - 1;
  while (i < last) {
    const boundary = onOneBoundary(axis, sector, pts[i]!, pts[i + 1]!);
    let j = i + 1;
    if (boundary) {
      const dir = { x: pts[j]!.x - pts[i]!.x, y: pts[j]!.y - pts[i]!.y };
      while (j < last && onOneBoundary(axis, sector, pts[j]!, pts[j + 1]!) && continues(dir, pts[j]!, pts[j + 1]!)) j++;
    } else {
      while (j < last && !onOneBoundary(axis, sector, pts[j]!, pts[j + 1]!)) j++;
    }
    const run = boundary ? [corner(pts[i]!), corner(pts[j]!)] : fittedRun(pts.slice(i, j + 1), s);
    if (anchors.length) {
      // The shared corner takes the later run's outgoing handle.
      const joint = anchors.pop()!;
      anchors.push({ p: joint.p, hIn: joint.hIn, hOut: run[0]!.hOut, smooth: false });
      anchors.push(...run.slice(1));
    } else anchors.push(...run);
    i = j;
  }
  let sub: SubPath;
  if (closure.closed) {
    const end = anchors.pop()!;
    if (!anchors.length) return null;
    anchors[0] = { ...anchors[0]!, hIn: end.hIn, smooth: false };
    sub = { anchors, closed: true };
  } else sub = { anchors, closed: false };
  if (sub.anchors.length < (sub.closed ? 3 : 2)) return null;
  const clipped = clipToSector({ subpaths: [sub] }, axis, sector);
  if (clipped.subpaths.length === 0) return null;
  const outside = !insideSector(axis, sector, samples[0]!) && !insideSector(axis, sector, samples[samples.length - 1]!);
  if (!closure.closed && !o.satin && outside) return { subpaths: clipped.subpaths.map((c) => closeAlongSectorEdge(c, axis, sector)) };
  return clipped;
}
