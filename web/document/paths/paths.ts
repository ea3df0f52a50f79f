// Geometry of design-model paths for the document operations: the engine's
// flattening and bounds (through its binding, cached per path record), bounds
// arithmetic, and the affine and structural edits that build new path records.
//
//   const box = objectBounds(objects);            // union of path bounds at 0.2 mm
//   const moved = transformPath(path, translation(3, 0));
import * as geometry from '../../engine/geometry';
import { anchorOffset, everyAnchor, sameStructure, transformFlat } from '../model/packedPath';
import type { Affine, Anchor, DesignObject, Path, Point } from '../model';

export interface Bounds {
  readonly minX: number;
  readonly minY: number;
  readonly maxX: number;
  readonly maxY: number;
}

export const EMPTY_BOUNDS: Bounds = Object.freeze({ minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity });

/** An empty union has minX greater than maxX (or is not finite) and counts as no bounds. */
export const hasBounds = (b: Bounds | null | undefined): b is Bounds =>
  !!b && b.minX <= b.maxX && b.minY <= b.maxY && [b.minX, b.minY, b.maxX, b.maxY].every(Number.isFinite);

export function unionBounds(a: Bounds, b: Bounds): Bounds {
  return { minX: Math.min(a.minX, b.minX), minY: Math.min(a.minY, b.minY), maxX: Math.max(a.maxX, b.maxX), maxY: Math.max(a.maxY, b.maxY) };
}

export const boundsCenter = (b: Bounds): Point => ({ x: (b.minX + b.maxX) / 2, y: (b.minY + b.maxY) / 2 });

// Bounds per path record. A translated path inherits its source's bounds,
// shifted, so moving many objects never flattens them again.
const boundsByPath = new WeakMap<Path, Bounds>();

/** The bounds of the path flattened at 0.2 mm, cached per path record. */
export function pathBounds(path: Path): Bounds {
  let b = boundsByPath.get(path);
  if (!b) boundsByPath.set(path, (b = geometry.pathBounds(path, 0.2)));
  return b;
}

export function objectBounds(objects: Iterable<Pick<DesignObject, 'path'>>): Bounds {
  let b = EMPTY_BOUNDS;
  for (const o of objects) b = unionBounds(b, pathBounds(o.path));
  return b;
}

export const flattenPath = (path: Path, tolerance: number): Point[][] => geometry.flattenPath(path, tolerance);

/** The first polyline of the path flattened at 0.2 mm when it has at least 2 points: the line a guide or generator follows. */
export function pathLine(path: Path): Point[] | null {
  const line = geometry.flattenPath(path, 0.2)[0];
  return line && line.length >= 2 ? line : null;
}

export function polylineLength(points: readonly Point[], closed = false): number {
  let length = 0;
  for (let i = 1; i < points.length; i++) length += Math.hypot(points[i]!.x - points[i - 1]!.x, points[i]!.y - points[i - 1]!.y);
  if (closed && points.length > 1) length += Math.hypot(points[0]!.x - points.at(-1)!.x, points[0]!.y - points.at(-1)!.y);
  return length;
}

export const fitBezierSubpath = (points: readonly Point[], closed: boolean, tolerance: number, cornerDeg: number, smoothSeam: boolean) =>
  geometry.fitBezierPath(points, closed, tolerance, cornerDeg, smoothSeam);

export const translation = (dx: number, dy: number): Affine => [1, 0, 0, 1, dx, dy];
export const scaling = (sx: number, sy: number, o: Point): Affine => [sx, 0, 0, sy, o.x - sx * o.x, o.y - sy * o.y];
export function rotation(deg: number, pivot: Point): Affine {
  const t = (deg * Math.PI) / 180;
  const c = Math.cos(t),
    s = Math.sin(t);
  return [c, s, -s, c, pivot.x - c * pivot.x + s * pivot.y, pivot.y - s * pivot.x - c * pivot.y];
}

export const mapPoint = (m: Affine, p: Point): Point => ({ x: m[0] * p.x + m[2] * p.y + m[4], y: m[1] * p.x + m[3] * p.y + m[5] });

export function mapAnchors(path: Path, f: (p: Point) => Point): Path {
  const anchor = (a: Anchor): Anchor => ({ p: f(a.p), hIn: a.hIn && f(a.hIn), hOut: a.hOut && f(a.hOut), smooth: a.smooth });
  return { subpaths: path.subpaths.map((s) => ({ closed: s.closed, anchors: s.anchors.map(anchor) })) };
}

/** (x, y) turned by q quarter turns about the origin, as the view rotation turns it. */
export function quarterTurn(p: Point, q: number): Point {
  switch (((q % 4) + 4) % 4) {
    case 1:
      return { x: -p.y, y: p.x };
    case 2:
      return { x: -p.x, y: -p.y };
    case 3:
      return { x: p.y, y: -p.x };
    default:
      return p;
  }
}

/**
 * The path carried through m, packed: a whole design's outlines pass here on
 * every move, so the numbers are mapped in one tight loop, and a translated
 * path inherits its source's bounds, shifted.
 */
export function transformPath(path: Path, m: Affine): Path {
  const out = new geometry.PackedPath(transformFlat(geometry.packed(path), m));
  const known = boundsByPath.get(path);
  const [a, b, c, d, e, f] = m;
  if (known && a === 1 && b === 0 && c === 0 && d === 1) {
    boundsByPath.set(out, { minX: known.minX + e, minY: known.minY + f, maxX: known.maxX + e, maxY: known.maxY + f });
  }
  return out;
}

/** Whether the linear part is a rotation (no scale, no shear, mirror allowed), within 1e-7. */
export function isRigid(m: Affine): boolean {
  const near = (v: number, t: number) => Math.abs(v - t) <= 1e-7;
  return near(m[0] * m[0] + m[1] * m[1], 1) && near(m[2] * m[2] + m[3] * m[3], 1) && near(m[0] * m[2] + m[1] * m[3], 0);
}

export const mirrors = (m: Affine) => m[0] * m[3] - m[1] * m[2] < 0;

/**
 * The affine that maps the old outline onto the new one, when the two have the
 * same anchor structure and one affine maps every anchor within 1e-6 mm
 * (fitted on three non-collinear anchors; for collinear anchors the similarity
 * of the first two). Null otherwise.
 */
export function affineBetween(from: Path, to: Path): Affine | null {
  const m = fittedAffine(from, to);
  return m && affineFits(m, from, to) ? m : null;
}

/** The affine fitted on a few anchors of two outlines of one structure, not yet checked on the others; null for different structures. */
export function fittedAffine(from: Path, to: Path): Affine | null {
  const a = geometry.packed(from),
    b = geometry.packed(to);
  if (!sameStructure(a, b) || anchorOffset(a, 0) < 0) return null;
  return fitAffine(a, b);
}

/** Whether m maps every anchor of `from` onto the anchor of `to` at the same place, within 1e-6 mm. */
export function affineFits(m: Affine, from: Path, to: Path): boolean {
  const a = geometry.packed(from),
    b = geometry.packed(to);
  return everyAnchor(a, (i) => {
    const x = a[i]!,
      y = a[i + 1]!;
    return Math.abs(m[0] * x + m[2] * y + m[4] - b[i]!) < 1e-6 && Math.abs(m[1] * x + m[3] * y + m[5] - b[i + 1]!) < 1e-6;
  });
}

/** Fitted on the first anchor, the first apart from it and the first off their line (both paths have one structure). */
function fitAffine(from: Float64Array, to: Float64Array): Affine {
  const a = (n: number): Point | null => {
    const at = anchorOffset(from, n);
    return at < 0 ? null : { x: from[at]!, y: from[at + 1]! };
  };
  const b = (n: number): Point => {
    const at = anchorOffset(to, n);
    return { x: to[at]!, y: to[at + 1]! };
  };
  const p0 = a(0)!,
    q0 = b(0);
  let j = -1,
    k = -1;
  for (let n = 1, p = a(1); p && j < 0; p = a(++n)) if (Math.abs(p.x - p0.x) + Math.abs(p.y - p0.y) > 1e-9) j = n;
  if (j < 0) return translation(q0.x - p0.x, q0.y - p0.y);
  const p1 = a(j)!,
    q1 = b(j);
  const ux = p1.x - p0.x,
    uy = p1.y - p0.y;
  for (let n = j + 1, p = a(n); p && k < 0; p = a(++n)) if (Math.abs(ux * (p.y - p0.y) - uy * (p.x - p0.x)) > 1e-9) k = n;
  if (k < 0) {
    const vx = q1.x - q0.x,
      vy = q1.y - q0.y;
    const len2 = ux * ux + uy * uy;
    const c = (ux * vx + uy * vy) / len2,
      s = (ux * vy - uy * vx) / len2;
    return [c, s, -s, c, q0.x - c * p0.x + s * p0.y, q0.y - s * p0.x - c * p0.y];
  }
  return affineOfTriangles([p0, p1, a(k)!], [q0, q1, b(k)])!;
}

/** The affine that maps the three points `from` onto `to`; null when `from` is degenerate. */
export function affineOfTriangles(from: readonly Point[], to: readonly Point[]): Affine | null {
  const [p0, p1, p2] = from as [Point, Point, Point];
  const [q0, q1, q2] = to as [Point, Point, Point];
  const ux = p1.x - p0.x,
    uy = p1.y - p0.y,
    vx = p2.x - p0.x,
    vy = p2.y - p0.y;
  const det = ux * vy - vx * uy;
  if (Math.abs(det) < 1e-12) return null;
  const solve = (r0: number, r1: number, r2: number): [number, number, number] => {
    const u = ((r1 - r0) * vy - (r2 - r0) * uy) / det;
    const v = (ux * (r2 - r0) - vx * (r1 - r0)) / det;
    return [u, v, r0 - u * p0.x - v * p0.y];
  };
  const [ma, mc, me] = solve(q0.x, q1.x, q2.x);
  const [mb, md, mf] = solve(q0.y, q1.y, q2.y);
  return [ma, mb, mc, md, me, mf];
}
