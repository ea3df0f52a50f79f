// The symmetry preview's check of the copies it would create: the mirroring's
// refusal key, or whether two copies of different variants overlap (closed
// fill, quilt or appliqué shapes sharing more than 0.02 mm² of area).
import type { Project } from '../../document/model';
import { hasBounds, pathBounds } from '../../document/paths/paths';
import { createSymmetryCopies } from '../../document/symmetry/symmetryLinks';
import { SymmetryError } from '../../document/symmetry/symmetry';
import { booleanPolygons, pathToRings, ringsArea } from '../../engine/geometry';

const AREA_MODES = ['fill', 'quilt', 'applique'];
const MIN_OVERLAP_MM2 = 0.02;

export function symmetryPreviewCheck(project: Project, axisId: string, ids: readonly string[]): { error: string | null; overlap: boolean } {
  let next: Project;
  try {
    next = createSymmetryCopies(project, axisId, ids);
  } catch (e) {
    return { error: e instanceof SymmetryError ? e.key : 'symmetry.unsupported', overlap: false };
  }
  const shapes = next.objects.filter((o) => o.symmetry && AREA_MODES.includes(o.params.mode) && o.path.subpaths.some((s) => s.closed));
  for (let i = 0; i < shapes.length; i++) {
    for (let j = i + 1; j < shapes.length; j++) {
      const a = shapes[i]!, b = shapes[j]!;
      if (a.symmetry!.linkId !== b.symmetry!.linkId || a.symmetry!.variant === b.symmetry!.variant) continue;
      const ba = pathBounds(a.path), bb = pathBounds(b.path);
      if (!hasBounds(ba) || !hasBounds(bb) || ba.maxX < bb.minX - 0.005 || bb.maxX < ba.minX - 0.005 || ba.maxY < bb.minY - 0.005 || bb.maxY < ba.minY - 0.005) continue;
      if (ringsArea(booleanPolygons('intersect', pathToRings(a.path), pathToRings(b.path))) > MIN_OVERLAP_MM2) return { error: null, overlap: true };
    }
  }
  return { error: null, overlap: false };
}
