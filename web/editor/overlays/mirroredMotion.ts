// While a move, scale or rotation of the selection is previewed, the other
// members of each affected mirrored set preview their counterparts: member
// k of a set whose member j moves by M moves by T_k · T_j⁻¹ · M · T_j · T_k⁻¹
// (T the members' mirror transforms). Members of joined links preview only
// their own paths, so they get nothing here.
import { composeAffine, invertAffine } from '../../document/affine';
import type { Affine, Project } from '../../document/model';
import { symmetryTransforms } from '../../document/symmetry/symmetry';

export function mirroredMotions(project: Project, movedIds: readonly string[], m: Affine): { id: string; matrix: Affine }[] {
  const moved = new Set(movedIds);
  const links = project.symmetryLinks ?? {};
  const out: { id: string; matrix: Affine }[] = [];
  const seen = new Set<string>();
  for (const o of project.objects) {
    const sym = o.symmetry;
    if (!sym || !moved.has(o.id) || seen.has(sym.linkId)) continue;
    seen.add(sym.linkId);
    const link = links[sym.linkId];
    const axis = link && project.symmetryAxes?.[link.axisId];
    if (!link || link.joined || !axis || sym.variant === undefined) continue;
    let transforms: Affine[];
    try {
      transforms = symmetryTransforms(axis);
    } catch {
      continue;
    }
    const tj = transforms[sym.variant];
    if (!tj) continue;
    const toSource = composeAffine(invertAffine(tj), composeAffine(m, tj));
    for (const other of project.objects) {
      const v = other.symmetry?.variant;
      if (other.symmetry?.linkId !== sym.linkId || moved.has(other.id) || v === undefined || !transforms[v]) continue;
      const tk = transforms[v]!;
      out.push({ id: other.id, matrix: composeAffine(tk, composeAffine(toSource, invertAffine(tk))) });
    }
  }
  return out;
}
