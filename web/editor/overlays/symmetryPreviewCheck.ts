// The symmetry preview's check of the copies it would create: the mirroring's
// refusal key, or whether two copies of different variants overlap. Closed
// fill, quilt or appliqué shapes overlap when they share more than 0.02 mm²
// of area. A line (any other object, its band half a satin's width either
// side, a running line's none) overlaps a copy when it runs inside that
// copy's area, or when more than 1 mm of it lies within the two bands of
// the copy: lines meeting or crossing at a point do not count.
import type { DesignObject, Point, Project } from '../../document/model';
import { hasBounds, pathBounds, type Bounds } from '../../document/paths/paths';
import { createSymmetryCopies } from '../../document/symmetry/symmetryLinks';
import { SymmetryError } from '../../document/symmetry/symmetry';
import { booleanPolygons, flattenPath, nearestOnPath, pathDistance, pathToRings, resamplePolyline, ringsArea, type Polygons } from '../../engine/geometry';

const AREA_MODES = ['fill', 'quilt', 'applique'];
const MIN_OVERLAP_MM2 = 0.02;
const MIN_SHARED_LINE_MM = 1;
const LINE_STEP_MM = 0.2;
const TOUCH_MM = 0.05;

const isArea = (o: DesignObject) => AREA_MODES.includes(o.params.mode) && o.path.subpaths.some((s) => s.closed);
const halfWidth = (o: DesignObject) => (o.params.mode === 'satin' && !isArea(o) ? o.params.widthMm / 2 : 0);
const apart = (a: Bounds, b: Bounds, by: number) => a.maxX < b.minX - by || b.maxX < a.minX - by || a.maxY < b.minY - by || b.maxY < a.minY - by;

/** Whether a point lies inside an area's rings: a speck around it shares area with them. */
function inside(area: DesignObject, p: Point): boolean {
  const e = 0.01;
  const speck: Polygons = [
    [
      [
        [p.x - e, p.y - e],
        [p.x + e, p.y - e],
        [p.x + e, p.y + e],
        [p.x - e, p.y + e],
      ],
    ],
  ];
  return ringsArea(booleanPolygons('intersect', pathToRings(area.path), speck)) > 0;
}

/** Whether the line `a` overlaps the copy `b` (a line or an area). */
function lineOverlaps(a: DesignObject, b: DesignObject): boolean {
  const reach = halfWidth(a) + halfWidth(b) + TOUCH_MM;
  const lines = flattenPath(a.path);
  if (isArea(b) && lines[0]?.[0] && inside(b, lines[0][0])) return true;
  const d = pathDistance(a.path, b.path);
  if (!d || d.distance > reach) return false;
  let shared = 0;
  for (const line of lines) {
    for (const p of resamplePolyline(line, LINE_STEP_MM)) {
      const q = nearestOnPath(b.path, p);
      if (q && Math.hypot(q.x - p.x, q.y - p.y) <= reach) shared += LINE_STEP_MM;
      if (shared > MIN_SHARED_LINE_MM) return true;
    }
  }
  return false;
}

export function symmetryPreviewCheck(project: Project, axisId: string, ids: readonly string[]): { error: string | null; overlap: boolean } {
  let next: Project;
  try {
    next = createSymmetryCopies(project, axisId, ids);
  } catch (e) {
    return { error: e instanceof SymmetryError ? e.key : 'symmetry.unsupported', overlap: false };
  }
  const copies = next.objects.filter((o) => o.symmetry && o.params.mode !== 'none' && o.path.subpaths.some((s) => s.anchors.length > 1));
  for (let i = 0; i < copies.length; i++) {
    for (let j = i + 1; j < copies.length; j++) {
      const a = copies[i]!,
        b = copies[j]!;
      if (a.symmetry!.linkId !== b.symmetry!.linkId || a.symmetry!.variant === b.symmetry!.variant) continue;
      const ba = pathBounds(a.path),
        bb = pathBounds(b.path);
      if (!hasBounds(ba) || !hasBounds(bb) || apart(ba, bb, halfWidth(a) + halfWidth(b) + 0.005)) continue;
      const overlap =
        isArea(a) && isArea(b)
          ? ringsArea(booleanPolygons('intersect', pathToRings(a.path), pathToRings(b.path))) > MIN_OVERLAP_MM2
          : isArea(a)
            ? lineOverlaps(b, a)
            : lineOverlaps(a, b);
      if (overlap) return { error: null, overlap: true };
    }
  }
  return { error: null, overlap: false };
}
