// The geometry the page calls, under the engine's names: flattening, bounds,
// regions and booleans, offsets, sampling, the ring index and nearest points
// go through the engine's binding (one implementation for page, worker and
// native tests); the structural path edits (mapping, reversing, restarting)
// are record operations and live here.
//
// Results are cached per path record (WeakMaps keyed by object identity),
// so unchanged records of an edited document keep their cached geometry.
// An input the engine refuses throws an EngineError with its code (reply.ts).
//
//   installGeometryEngine(await loadEngine());
//   const rings = flattenPath(object.path, 0.1);
//   const box = pathBounds(object.path);
import type { BindingPolylineWalker, BindingRegion, BindingRingIndex } from './bindingTypes';
import type { EngineModule } from './engine';
import { engineSlot } from './engineSlot';
import type { Anchor, Path, SubPath } from '../document/model';
import { PackedPath, packPath, readPath } from '../document/model/packedPath';
import { packPolylines, unpackPolylines, type Point } from './plan';
import { unwrap } from './reply';

export { PackedPath, packPath } from '../document/model/packedPath';

export type { Point } from './plan';
export type { Anchor, Path, SubPath } from '../document/model';

export interface Bounds {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

/** One ring as [x, y] pairs whose last pair repeats the first. */
export type RingPairs = [number, number][];
/** Polygons of rings: the first ring of each is its outline, the others its holes. */
export type Polygons = RingPairs[][];

export type BooleanOp = 'union' | 'intersect' | 'exclude' | 'difference';

const slot = engineSlot<EngineModule>('geometry');

/** Gives this module the engine copy it calls (the main thread's or a worker's). */
export function installGeometryEngine(module: EngineModule): void {
  slot.install(module);
}

const bound = (): EngineModule => slot.get();

/** A path list in flat form: the count, then each path. */
export function packPaths(paths: readonly Path[]): Float64Array {
  const parts = paths.map((p) => packed(p));
  const flat = new Float64Array(1 + parts.reduce((n, p) => n + p.length, 0));
  flat[0] = paths.length;
  let at = 1;
  for (const p of parts) {
    flat.set(p, at);
    at += p.length;
  }
  return flat;
}

export function unpackPath(flat: Float64Array): Path {
  return readPath(flat, 0)[0];
}

export function unpackPaths(flat: Float64Array): Path[] {
  const out: Path[] = [];
  let at = 1;
  for (let k = 0; k < flat[0]!; k++) {
    const [path, next] = readPath(flat, at);
    out.push(path);
    at = next;
  }
  return out;
}

const packedPaths = new WeakMap<Path, Float64Array>();
/** The flat form of a path: a packed path's own numbers, else packed once per path record. */
export function packed(path: Path): Float64Array {
  if (path instanceof PackedPath) return path.flat;
  let flat = packedPaths.get(path);
  if (!flat) packedPaths.set(path, (flat = packPath(path)));
  return flat;
}

// Per path record, per tolerance; every table is dropped by resetGeometryCaches.
const memoResets: (() => void)[] = [];
function memo<T>() {
  let table = new WeakMap<object, Map<number, T>>();
  memoResets.push(() => (table = new WeakMap()));
  return (key: object, tolerance: number, compute: () => T): T => {
    let byTolerance = table.get(key);
    if (!byTolerance) table.set(key, (byTolerance = new Map()));
    let value = byTolerance.get(tolerance);
    if (value === undefined) byTolerance.set(tolerance, (value = compute()));
    return value;
  };
}

const flattenCache = memo<Point[][]>();
const subpathsCache = memo<{ points: Point[]; closed: boolean }[]>();
const boundsCache = memo<Bounds>();
const ringsCache = memo<Polygons>();

/**
 * Empties the per-path geometry caches of this engine copy, here and inside
 * the engine (called when the active tab changes, so the shapes of the tab
 * left behind hold no memory).
 */
export function resetGeometryCaches(): void {
  for (const reset of memoResets) reset();
  slot.current()?.clearGeometryCaches();
}

/**
 * One polyline per sub-path that yields more than one point: Bézier segments
 * halved until flat within the tolerance (at most 16 levels); a closed
 * sub-path's repeated end point dropped. Cached per path record and tolerance.
 */
export function flattenPath(path: Path, tolerance = 0.1): Point[][] {
  return flattenCache(path, tolerance, () => unpackPolylines(unwrap(bound().flattenPath(packed(path), tolerance))));
}

/** Flattened sub-paths with duplicate points removed, each of at least 2 points. */
export function flattenSubpaths(path: Path, tolerance = 0.1): { points: Point[]; closed: boolean }[] {
  return subpathsCache(path, tolerance, () => {
    const reply = unwrap(bound().flattenSubpaths(packed(path), tolerance));
    const lists = unpackPolylines(reply);
    return lists.map((points, i) => ({ points, closed: reply.closed[i] === 1 }));
  });
}

/** One sub-path flattened (its first anchor, then each segment's points). */
export function flattenSubpath(sub: SubPath, tolerance = 0.1): Point[] {
  const lists = unpackPolylines(unwrap(bound().flattenPath(packPath({ subpaths: [sub] }), tolerance)));
  return lists[0] ?? (sub.anchors[0] ? [{ ...sub.anchors[0].p }] : []);
}

/** The extent of the flattened path; min greater than max when it is empty. */
export function pathBounds(path: Path, tolerance = 0.2): Bounds {
  const compute = () => unwrap(bound().pathBounds(packed(path), tolerance));
  const b = tolerance === 0.2 ? boundsCache(path, tolerance, compute) : compute();
  return { minX: b.minX, minY: b.minY, maxX: b.maxX, maxY: b.maxY };
}

function polygonsOf(region: BindingRegion): Polygons {
  const rings = unpackPolylines(region).map((ring): RingPairs => {
    const pairs: RingPairs = ring.map((p) => [p.x, p.y]);
    if (ring[0]) pairs.push([ring[0].x, ring[0].y]);
    return pairs;
  });
  const out: Polygons = [];
  let next = 0;
  for (const count of region.polygons) {
    out.push(rings.slice(next, next + count));
    next += count;
  }
  return out;
}

function regionOf(polygons: Polygons): BindingRegion {
  const rings: Point[][] = [];
  const counts: number[] = [];
  for (const polygon of polygons) {
    counts.push(polygon.length);
    for (const ring of polygon) {
      const pts = ring.map(([x, y]) => ({ x, y }));
      const first = pts[0],
        last = pts[pts.length - 1];
      if (pts.length > 1 && first && last && first.x === last.x && first.y === last.y) pts.pop();
      rings.push(pts);
    }
  }
  return { ...packPolylines(rings), polygons: Uint32Array.from(counts) };
}

/** The even-odd area of the path's closed rings (each of at least 3 points), as polygons. */
export function pathToRings(path: Path, tolerance = 0.1): Polygons {
  return ringsCache(path, tolerance, () => polygonsOf(unwrap(bound().pathToRings(packed(path), tolerance))));
}

/** Outline areas minus hole areas, at least 0. */
export function ringsArea(polygons: Polygons): number {
  return unwrap(bound().ringsArea(regionOf(polygons)));
}

/** Union, intersection, xor ("exclude") or difference of two sets of polygons. */
export function booleanPolygons(op: BooleanOp, a: Polygons, b: Polygons): Polygons {
  return polygonsOf(unwrap(bound().regionBoolean(op, regionOf(a), regionOf(b))));
}

/** Rings offset by d (outlines by d, holes by -d; insets clipped to the input). */
export function offsetRings(rings: Point[][], d: number): Point[][] {
  const { xy, offsets } = packPolylines(rings);
  return unpackPolylines(unwrap(bound().offsetRings(xy, offsets, d)));
}

function xyOf(points: readonly Point[]): Float64Array {
  const xy = new Float64Array(points.length * 2);
  points.forEach((p, i) => {
    xy[2 * i] = p.x;
    xy[2 * i + 1] = p.y;
  });
  return xy;
}

function pointsOf(xy: Float64Array): Point[] {
  const out: Point[] = [];
  for (let i = 0; i + 1 < xy.length; i += 2) out.push({ x: xy[i]!, y: xy[i + 1]! });
  return out;
}

/** Points at equal arc spacing: round(length / s) pieces (at least 1), ends kept. */
export function resamplePolyline(points: readonly Point[], spacing: number, closed = false): Point[] {
  return pointsOf(bound().resamplePolyline(xyOf(points), spacing, closed));
}

/** Per point the unit tangent: the normalised sum of its adjacent segments' directions. */
export function polylineTangents(points: readonly Point[], closed = false): Point[] {
  return pointsOf(bound().polylineTangents(xyOf(points), closed));
}

export interface PathDistance {
  a: Point;
  b: Point;
  distance: number;
  complete: boolean;
}

const distanceCache = new WeakMap<Path, WeakMap<Path, PathDistance | null>>();

/** The nearest points between two paths (null when either has none); cached per pair. */
export function pathDistance(a: Path, b: Path): PathDistance | null {
  const cached = distanceCache.get(a)?.get(b);
  if (cached !== undefined) return cached;
  const d = unwrap(bound().pathDistance(packed(a), packed(b)));
  const value = d && { a: { x: d.ax, y: d.ay }, b: { x: d.bx, y: d.by }, distance: d.distance, complete: d.complete };
  const swapped = value && { a: value.b, b: value.a, distance: value.distance, complete: value.complete };
  for (const [x, y, v] of [
    [a, b, value],
    [b, a, swapped],
  ] as const) {
    let inner = distanceCache.get(x);
    if (!inner) distanceCache.set(x, (inner = new WeakMap()));
    inner.set(y, v);
  }
  return value;
}

/** The point of the path nearest to p (null for a path without points). */
export function nearestOnPath(path: Path, p: Point): Point | null {
  return unwrap(bound().nearestOnPath(packed(path), p.x, p.y));
}

/**
 * Inside tests (even-odd), edge distances and segment cuts against closed
 * rings. Holds engine memory: call dispose() when done.
 */
export class RingIndex {
  private index: BindingRingIndex | null;

  constructor(rings: Point[][]) {
    const { xy, offsets } = packPolylines(rings);
    this.index = new (bound().RingIndex)(xy, offsets);
  }

  private live(): BindingRingIndex {
    if (!this.index) throw new Error('RingIndex: used after dispose()');
    return this.index;
  }

  contains(p: Point): boolean {
    return this.live().contains(p.x, p.y);
  }

  distance(p: Point): number {
    return this.live().distance(p.x, p.y);
  }

  /** Sorted parameters in [0, 1] (0 and 1 included) where a-b meets a ring edge. */
  segmentCuts(a: Point, b: Point): number[] {
    return Array.from(this.live().segmentCuts(a.x, a.y, b.x, b.y));
  }

  dispose(): void {
    this.index?.delete();
    this.index = null;
  }
}

export interface RingsToPathOptions {
  /** Paths whose Bézier segments rings get back where they follow them. */
  preserve?: readonly Path[];
  smooth?: boolean;
  minAreaMm2?: number;
}

/** Polygons back as a path (null when no ring is left); deterministic for equal input. */
export function ringsToPath(polygons: Polygons, options: RingsToPathOptions = {}): Path | null {
  const flat = unwrap(bound().ringsToPath(regionOf(polygons), packPaths(options.preserve ?? []), options.smooth ?? false, options.minAreaMm2 ?? 0.05));
  return flat && unpackPath(flat);
}

/**
 * The paths combined in order (union of all, intersection of all, xor of all,
 * the first minus all others); preserve defaults to the input paths.
 */
export function booleanPaths(op: BooleanOp, paths: readonly Path[], options: { smooth?: boolean; preserve?: readonly Path[] } = {}): Path | null {
  const preserve = options.preserve ? packPaths(options.preserve) : null;
  const flat = unwrap(bound().booleanPaths(op, packPaths(paths), options.smooth ?? false, preserve));
  return flat && unpackPath(flat);
}

/** Each path minus all later ones: null when nothing remains, the same record when it did not shrink. */
export function knockoutPaths(paths: readonly Path[]): (Path | null)[] {
  const reply = unwrap(bound().knockoutPaths(packPaths(paths)));
  const changed = unpackPaths(reply.paths);
  let next = 0;
  return paths.map((p, i) => (reply.status[i] === 0 ? null : reply.status[i] === 1 ? p : changed[next++]!));
}

/** One path per outer ring with its holes, or [path] when it does not split. */
export function splitIntoParts(path: Path): Path[] {
  const parts = unpackPaths(unwrap(bound().splitIntoParts(packed(path))));
  return parts.length <= 1 ? [path] : parts;
}

/** The path without tiny rings and holes; the same record when nothing was removed. */
export function removeHoles(path: Path): { path: Path; removed: number } {
  const r = unwrap(bound().removeHoles(packed(path)));
  return r.removed === 0 ? { path, removed: 0 } : { path: unpackPath(r.path), removed: r.removed };
}

/**
 * The cut-line contour at the distance around the path's closed shapes (holes
 * ignored) and lines, rounded by the smoothing (0..10); null when nothing is
 * left. The final quality unions piece by piece, the preview in batches.
 */
export function contourPath(path: Path, distanceMm: number, smoothing: number, finalQuality: boolean): Path | null {
  const flat = unwrap(bound().contourPath(packed(path), distanceMm, smoothing, finalQuality));
  return flat === null ? null : unpackPath(flat);
}

/** Each sub-path resampled, simplified and refitted at the tolerance. */
export function smoothOutline(path: Path, tolerance: number): Path {
  return unpackPath(unwrap(bound().smoothOutline(packed(path), tolerance)));
}

/** One sub-path of Bézier anchors following the points within the tolerance. */
export function fitBezierPath(points: readonly Point[], closed: boolean, tolerance: number, cornerAngleDeg = 42, smoothSeam = false): SubPath {
  return unpackPath(bound().fitBezierPath(xyOf(points), closed, tolerance, cornerAngleDeg, smoothSeam)).subpaths[0]!;
}

/** Arc-length access to a polyline (a closed one joined back to its start). Call dispose() when done. */
export class PolylineWalker {
  private walker: BindingPolylineWalker | null;
  readonly length: number;

  constructor(points: readonly Point[], closed: boolean) {
    this.walker = new (bound().PolylineWalker)(xyOf(points), closed);
    this.length = this.walker.length();
  }

  /** The point and unit tangent at arc length s (clamped to [0, length]). */
  at(s: number): { p: Point; tangent: Point } {
    if (!this.walker) throw new Error('PolylineWalker: used after dispose()');
    const [px, py, tx, ty] = this.walker.at(s);
    return { p: { x: px!, y: py! }, tangent: { x: tx!, y: ty! } };
  }

  dispose(): void {
    this.walker?.delete();
    this.walker = null;
  }
}

export interface CenterLine {
  points: Point[];
  closed: boolean;
  /** The local shape width (a diameter, mm) at each point. */
  widths: number[];
}

/** The centre-line branches of the area of the rings, at the raster resolution. */
export function centerlinesOf(rings: Point[][], options: { pxPerMm?: number } = {}): CenterLine[] {
  const { xy, offsets } = packPolylines(rings);
  const reply = unwrap(bound().centerlinesOf(xy, offsets, options.pxPerMm ?? 4));
  return unpackPolylines(reply).map((points, i) => ({
    points,
    closed: reply.closed[i] === 1,
    widths: Array.from(reply.widths.subarray(reply.offsets[i]!, reply.offsets[i + 1]!)),
  }));
}

/** The path's area cut by a drawn line; [path] (the same record) when nothing is cut. */
export function splitPathByLine(path: Path, polyline: readonly Point[], preserve?: Path): Path[] {
  const parts = unpackPaths(unwrap(bound().splitPathByLine(packed(path), xyOf(polyline), preserve ? packed(preserve) : null)));
  return parts.length === 1 && parts[0] && JSON.stringify(parts[0]) === JSON.stringify(packedShape(path)) ? [path] : parts;
}

// The path as the engine gives it back, for telling an unchanged answer.
function packedShape(path: Path): Path {
  return unpackPath(packed(path));
}

/**
 * The point function of the affine that carries `from` onto `to` (same
 * structure, all points within 1e-6 mm), or null when there is none.
 */
export function pathPointMapper(from: Path, to: Path): ((p: Point) => Point) | null {
  const m = unwrap(bound().pathPointMapper(packed(from), packed(to)));
  if (!m) return null;
  const [a, b, c, d, e, f] = m as unknown as [number, number, number, number, number, number];
  return (p) => ({ x: a * p.x + c * p.y + e, y: b * p.x + d * p.y + f });
}

/** A fill object with its angle lines' ends and its guide curve mapped by f; any other object unchanged. */
export function mapFillGuides<T extends { params?: Record<string, unknown> }>(object: T, f: (p: Point) => Point): T {
  const params = object.params;
  if (!params || params.mode !== 'fill') return object;
  const lines = params.fillAngleLines as { start: Point; end: Point }[] | undefined;
  const curve = params.guideCurve as Point[] | undefined;
  if (!lines && !curve) return object;
  const next: Record<string, unknown> = { ...params };
  if (lines) next.fillAngleLines = lines.map((l) => ({ ...l, start: f(l.start), end: f(l.end) }));
  if (curve) next.guideCurve = curve.map(f);
  return { ...object, params: next };
}

// Structural path edits: new records, the input untouched.

/** The path with f applied to every anchor point and every present handle. */
export function mapPath(path: Path, f: (p: Point) => Point): Path {
  return {
    ...path,
    subpaths: path.subpaths.map((s) => ({
      ...s,
      anchors: s.anchors.map((a) => ({ ...a, p: f(a.p), hIn: a.hIn && f(a.hIn), hOut: a.hOut && f(a.hOut) })),
    })),
  };
}

export function translatePath(path: Path, dx: number, dy: number): Path {
  return mapPath(path, (p) => ({ x: p.x + dx, y: p.y + dy }));
}

export function scalePath(path: Path, sx: number, sy: number, about: Point = { x: 0, y: 0 }): Path {
  return mapPath(path, (p) => ({ x: about.x + (p.x - about.x) * sx, y: about.y + (p.y - about.y) * sy }));
}

export function rotatePoint(p: Point, radians: number, about: Point = { x: 0, y: 0 }): Point {
  const c = Math.cos(radians),
    s = Math.sin(radians);
  const dx = p.x - about.x,
    dy = p.y - about.y;
  return { x: about.x + dx * c - dy * s, y: about.y + dx * s + dy * c };
}

export function rotatePath(path: Path, radians: number, about: Point = { x: 0, y: 0 }): Path {
  return mapPath(path, (p) => rotatePoint(p, radians, about));
}

/** The sub-path's anchors in reverse order with hIn and hOut swapped. */
export const reverseSubpath = (s: SubPath): SubPath => ({ ...s, anchors: [...s.anchors].reverse().map((a) => ({ ...a, hIn: a.hOut, hOut: a.hIn })) });

/** Each sub-path reversed; the sub-path order stays. */
export const reversePath = (path: Path): Path => ({ ...path, subpaths: path.subpaths.map(reverseSubpath) });

/**
 * A closed sub-path rotated so that anchor idx comes first; an open one
 * reversed when idx is its last anchor; otherwise the path unchanged.
 */
export function restartSubpath(path: Path, sub: number, idx: number): Path {
  const s = path.subpaths[sub];
  if (!s || idx <= 0 || idx >= s.anchors.length) return path;
  let next: SubPath;
  if (s.closed) {
    next = { ...s, anchors: [...s.anchors.slice(idx), ...s.anchors.slice(0, idx)] };
  } else if (idx === s.anchors.length - 1) {
    next = reverseSubpath(s);
  } else {
    return path;
  }
  return { ...path, subpaths: path.subpaths.map((x, i) => (i === sub ? next : x)) };
}

/**
 * The path of a redwork route started at anchor idx of sub-path sub: that
 * sub-path moves to the front, a closed one rotated to begin there, an open
 * one reversed at its last anchor or cut at an inner anchor into the part
 * from the anchor to the end followed by the part from the start to the
 * anchor. Out-of-range indices leave the path unchanged.
 */
export function redworkPathStart(path: Path, sub: number, idx: number): Path {
  const s = path.subpaths[sub];
  if (!s || !Number.isInteger(idx) || idx < 0 || idx >= s.anchors.length) return path;
  const last = s.anchors.length - 1;
  if (!s.closed && idx === 0 && sub === 0) return path;
  const front: SubPath[] =
    s.closed || idx === 0 || idx === last
      ? [restartSubpath(path, sub, idx).subpaths[sub]!]
      : [
          { ...s, anchors: s.anchors.slice(idx) },
          { ...s, anchors: s.anchors.slice(0, idx + 1) },
        ];
  return { ...path, subpaths: [...front, ...path.subpaths.filter((_, i) => i !== sub)] };
}

/** One closed sub-path of the four corners (x, y), (x + w, y), (x + w, y + h), (x, y + h). */
export function rectanglePath(x: number, y: number, w: number, h: number): Path {
  const corner = (px: number, py: number): Anchor => ({ p: { x: px, y: py }, hIn: null, hOut: null, smooth: false });
  return { subpaths: [{ closed: true, anchors: [corner(x, y), corner(x + w, y), corner(x + w, y + h), corner(x, y + h)] }] };
}

/** One cubic Bézier segment: start, its two control points, end. */
export interface Cubic {
  p0: Point;
  p1: Point;
  p2: Point;
  p3: Point;
}

const lerp = (a: Point, b: Point, t: number): Point => ({ x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t });

/** Single cubic segments: a point at a parameter, a split, and flattening through the engine. */
export const cubicBezier = {
  /** The point at parameter t in [0, 1]. */
  at(c: Cubic, t: number): Point {
    const u = 1 - t;
    const w0 = u * u * u,
      w1 = 3 * u * u * t,
      w2 = 3 * u * t * t,
      w3 = t * t * t;
    return { x: w0 * c.p0.x + w1 * c.p1.x + w2 * c.p2.x + w3 * c.p3.x, y: w0 * c.p0.y + w1 * c.p1.y + w2 * c.p2.y + w3 * c.p3.y };
  },

  /** The two cubics before and after parameter t (de Casteljau); they meet at `at(c, t)`. */
  split(c: Cubic, t: number): [Cubic, Cubic] {
    const a = lerp(c.p0, c.p1, t),
      b = lerp(c.p1, c.p2, t),
      d = lerp(c.p2, c.p3, t);
    const ab = lerp(a, b, t),
      bd = lerp(b, d, t);
    const m = lerp(ab, bd, t);
    return [
      { p0: c.p0, p1: a, p2: ab, p3: m },
      { p0: m, p1: bd, p2: d, p3: c.p3 },
    ];
  },

  /** The segment flattened within the tolerance, from p0 to p3 (the flattening of every path). */
  flatten(c: Cubic, tolerance: number): Point[] {
    return flattenSubpath(
      {
        closed: false,
        anchors: [
          { p: c.p0, hIn: null, hOut: c.p1, smooth: false },
          { p: c.p3, hIn: c.p2, hOut: null, smooth: false },
        ],
      },
      tolerance,
    );
  },
};
