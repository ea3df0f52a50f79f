// While a move, scale or rotation of the selection (or a node edit) is
// previewed, the other members of each affected mirrored set preview their
// counterparts: member k of a set whose member j moves by M moves by
// T_k · T_j⁻¹ · M · T_j · T_k⁻¹ (T the members' mirror transforms), and a
// node-edited member's new path is mapped to member k by T_k · T_j⁻¹.
// Members of joined links preview only their own paths, so they get nothing
// here.
import { composeAffine, invertAffine } from '../../document/affine';
import type { Affine, Path, Project } from '../../document/model';
import { transformPath } from '../../document/paths/paths';
import { symmetryTransforms } from '../../document/symmetry/symmetry';

/** For each mirrored set with a changed member: that member's transform and the other members' (not changed themselves). */
function affectedSets(project: Project, changed: ReadonlySet<string>): { id: string; tj: Affine; others: { id: string; tk: Affine }[] }[] {
  const links = project.symmetryLinks ?? {};
  const out: { id: string; tj: Affine; others: { id: string; tk: Affine }[] }[] = [];
  const seen = new Set<string>();
  for (const o of project.objects) {
    const sym = o.symmetry;
    if (!sym || !changed.has(o.id) || seen.has(sym.linkId)) continue;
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
    const others = project.objects.flatMap((other) => {
      const v = other.symmetry?.variant;
      if (other.symmetry?.linkId !== sym.linkId || changed.has(other.id) || v === undefined || !transforms[v]) return [];
      return [{ id: other.id, tk: transforms[v]! }];
    });
    out.push({ id: o.id, tj, others });
  }
  return out;
}

export function mirroredMotions(project: Project, movedIds: readonly string[], m: Affine): { id: string; matrix: Affine }[] {
  return affectedSets(project, new Set(movedIds)).flatMap(({ tj, others }) => {
    const toSource = composeAffine(invertAffine(tj), composeAffine(m, tj));
    return others.map(({ id, tk }) => ({ id, matrix: composeAffine(tk, composeAffine(toSource, invertAffine(tk))) }));
  });
}

/** The other members' paths while members' nodes are dragged: each edited path mapped onto its set's other members. */
export function mirroredNodeEdits(project: Project, edited: readonly { readonly id: string; readonly path: Path }[]): { id: string; path: Path }[] {
  const paths = new Map(edited.map((e) => [e.id, e.path]));
  return affectedSets(project, new Set(paths.keys())).flatMap(({ id, tj, others }) =>
    others.map((k) => ({ id: k.id, path: transformPath(paths.get(id)!, composeAffine(k.tk, invertAffine(tj))) })),
  );
}
