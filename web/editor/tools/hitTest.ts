// Which object lies under the pointer: the topmost visible object whose
// closed region holds the point (even-odd) or whose outline passes within the
// hit tolerance. Flattened outlines are cached per path record, which edits
// replace, so the cache never answers for an old outline.
import type { DesignObject, Path, Point, Project } from '../../document/model';
import { flattenPath, pathBounds } from '../../document/paths/paths';

const FLATTEN_TOLERANCE_MM = 0.05;
const flattened = new WeakMap<Path, { rings: Point[][]; closed: boolean[] }>();

function outlineOf(path: Path) {
  let f = flattened.get(path);
  if (!f) {
    f = { rings: flattenPath(path, FLATTEN_TOLERANCE_MM), closed: path.subpaths.map((s) => s.closed) };
    flattened.set(path, f);
  }
  return f;
}

function segmentDistance(p: Point, a: Point, b: Point): number {
  const dx = b.x - a.x,
    dy = b.y - a.y;
  const len2 = dx * dx + dy * dy;
  const t = len2 > 0 ? Math.min(1, Math.max(0, ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2)) : 0;
  return Math.hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

/** Whether the point is inside the closed rings under the even-odd rule. */
export function insideRings(rings: readonly (readonly Point[])[], p: Point): boolean {
  let inside = false;
  for (const ring of rings) {
    for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
      const a = ring[i]!,
        b = ring[j]!;
      if (a.y > p.y !== b.y > p.y && p.x < ((b.x - a.x) * (p.y - a.y)) / (b.y - a.y) + a.x) inside = !inside;
    }
  }
  return inside;
}

/** Whether the object's region holds the point or its outline passes within `tolMm`. */
export function hitsObject(o: Pick<DesignObject, 'path'>, p: Point, tolMm: number): boolean {
  // The cached bounds first: only outlines near the point are flattened.
  const b = pathBounds(o.path);
  if (p.x < b.minX - tolMm || p.x > b.maxX + tolMm || p.y < b.minY - tolMm || p.y > b.maxY + tolMm) return false;
  const f = outlineOf(o.path);
  const closedRings = f.rings.filter((_, i) => f.closed[i]);
  if (closedRings.length > 0 && insideRings(closedRings, p)) return true;
  return f.rings.some((ring, i) => {
    const n = ring.length;
    if (n === 1) return Math.hypot(p.x - ring[0]!.x, p.y - ring[0]!.y) <= tolMm;
    for (let k = 1; k < n; k++) if (segmentDistance(p, ring[k - 1]!, ring[k]!) <= tolMm) return true;
    return f.closed[i] && n > 2 && segmentDistance(p, ring[n - 1]!, ring[0]!) <= tolMm;
  });
}

/** Half the minimum hit width of an object's outline, in CSS pixels: 10 px wide, 24 px under a finger. */
export const outlineHitPx = (pointerType: string): number => (pointerType === 'touch' ? 12 : 5);

/** The topmost visible object under the point, or null. */
export function objectAt(project: Project, p: Point, tolMm: number): DesignObject | null {
  for (let i = project.objects.length - 1; i >= 0; i--) {
    const o = project.objects[i]!;
    if (o.visible && hitsObject(o, p, tolMm)) return o;
  }
  return null;
}
