// Testing and fitting designs against the hoop, and placing the design's
// background image and multi-hoop grid on it.
//
// The hoop is centred on the origin: a hoop of width W and height H spans x
// from -W/2 to W/2 and y from -H/2 to H/2. Bounds are taken over anchors and
// handles, which contain the drawn curve, so a fitted design never pokes out.

import { devFreeze, type Anchor, type BackgroundImage, type Path, type Point, type Project, type SubPath } from './model';

export type { Anchor, Path, Point, SubPath };
export interface Bounds {
  readonly minX: number;
  readonly minY: number;
  readonly maxX: number;
  readonly maxY: number;
}
interface HoopSize {
  readonly widthMm: number;
  readonly heightMm: number;
}
interface WithPath {
  readonly path: Path;
}

/** Whether `bounds` reach further out than the hoop by more than `tolerance` mm. */
export function outsideHoop(bounds: Bounds | null, hoop: HoopSize, tolerance = 0.01): boolean {
  if (!bounds) return false;
  const w = hoop.widthMm / 2 + tolerance;
  const h = hoop.heightMm / 2 + tolerance;
  return bounds.minX < -w || bounds.maxX > w || bounds.minY < -h || bounds.maxY > h;
}

/** The bounds of every anchor and handle of the objects' paths; null when they hold no point. */
export function objectsBounds(objects: readonly WithPath[]): Bounds | null {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const { path } of objects) {
    for (const sub of path.subpaths) {
      for (const a of sub.anchors) {
        for (const q of [a.p, a.hIn, a.hOut]) {
          if (!q) continue;
          minX = Math.min(minX, q.x);
          minY = Math.min(minY, q.y);
          maxX = Math.max(maxX, q.x);
          maxY = Math.max(maxY, q.y);
        }
      }
    }
  }
  return minX <= maxX ? { minX, minY, maxX, maxY } : null;
}

/** Applies `f` to every anchor and handle; objects without points keep their record. */
function mapPoints<T extends WithPath>(objects: readonly T[], f: (q: Point) => Point): T[] {
  const mapAnchor = (a: Anchor): Anchor => ({
    ...a,
    p: f(a.p),
    hIn: a.hIn && f(a.hIn),
    hOut: a.hOut && f(a.hOut),
  });
  return objects.map((o) =>
    o.path.subpaths.every((s) => s.anchors.length === 0)
      ? o
      : { ...o, path: { ...o.path, subpaths: o.path.subpaths.map((s) => ({ ...s, anchors: s.anchors.map(mapAnchor) })) } },
  );
}

const TINY = 1e-9;

/**
 * Centres the design on the hoop and shrinks it to `share` of the hoop where
 * it is larger; it is never enlarged.
 */
export function fitIntoHoop<T extends WithPath>(objects: readonly T[], hoop: HoopSize, share = 0.9): readonly T[] {
  const b = objectsBounds(objects);
  if (!b) return objects;
  const w = b.maxX - b.minX;
  const h = b.maxY - b.minY;
  const k = Math.min(1, w > TINY ? (hoop.widthMm * share) / w : 1, h > TINY ? (hoop.heightMm * share) / h : 1);
  const cx = (b.minX + b.maxX) / 2;
  const cy = (b.minY + b.maxY) / 2;
  return mapPoints(objects, (q) => ({ x: (q.x - cx) * k, y: (q.y - cy) * k }));
}

/** Moves the design so that the centre of its bounds lies on the origin. */
export function centerObjects<T extends WithPath>(objects: readonly T[]): readonly T[] {
  const b = objectsBounds(objects);
  if (!b) return objects;
  const cx = (b.minX + b.maxX) / 2;
  const cy = (b.minY + b.maxY) / 2;
  return mapPoints(objects, (q) => ({ x: q.x - cx, y: q.y - cy }));
}

/** The project with its multi-hoop grid offset; {0, 0} is stored as no field. */
export function setMultiHoopOffset(project: Project, offset: Point): Project {
  const { multiHoopOffsetMm: old, ...rest } = project;
  if (offset.x === 0 && offset.y === 0) return old === undefined ? project : devFreeze(rest);
  if (old && old.x === offset.x && old.y === offset.y) return project;
  return devFreeze({ ...rest, multiHoopOffsetMm: { x: offset.x, y: offset.y } });
}

/** Where the image sits when centred on the hoop. */
export function centerImage(image: BackgroundImage): BackgroundImage {
  return devFreeze({ ...image, xMm: -image.widthMm / 2, yMm: -image.heightMm / 2 });
}
