// Pasted or duplicated members of a joined symmetry: when the copies hold
// every member of a joined link and cover all its variants, the link is made
// again for them, with its axis, source, shape and sector carried by the
// affine the members were moved by.
import { affineAngle, applyAffine, composeAffine, IDENTITY_AFFINE } from '../affine';
import { movedSector } from './joinedSymmetry';
import type { Affine, DesignObject, ShapeGenerator, SymmetryAxis, SymmetryLink } from '../model';
import { isGradientPartner } from '../params';
import { mapPath } from '../../engine/geometry';
import { deepCopy } from '../projectRecords';
import { transformParams } from './symmetry';
import { randomUuid } from '../../platform/uuid';

export interface JoinedCopy {
  readonly link: SymmetryLink;
  /** The new shape generator of the copied source, when it has one. */
  readonly shape?: { readonly id: string; readonly generator: ShapeGenerator };
  /** Copy id to the copy with its new symmetry reference. */
  readonly members: ReadonlyMap<string, DesignObject>;
}

/** The axis moved by an affine: centre carried, angle turned. */
const movedAxis = (axis: SymmetryAxis, m: Affine): SymmetryAxis => ({ ...axis, center: applyAffine(m, axis.center), angleDeg: affineAngle(m, axis.angleDeg) });

/** A copied member: the object copied and its copy. */
export interface CopiedMember {
  readonly original: DesignObject;
  readonly copy: DesignObject;
}

/**
 * The joined link re-created for copies, or null when some of its
 * `memberIds` was not copied, the copies miss a variant, or no axis fits
 * (`placeAxis` answers the axis the copies use for the moved one, or
 * nothing). `copyIdOf` maps a copied object's id to its copy's.
 */
export function relinkJoinedCopy(
  link: SymmetryLink,
  axis: SymmetryAxis,
  memberIds: readonly string[],
  copied: readonly CopiedMember[],
  copyIdOf: (id: string) => string | undefined,
  affine: Affine,
  placeAxis: (moved: SymmetryAxis) => SymmetryAxis | undefined,
  colors: ReadonlyMap<string, string>,
): JoinedCopy | null {
  const joined = link.joined!;
  if (memberIds.length === 0 || !memberIds.every((id) => copyIdOf(id) !== undefined)) return null;
  const covered = new Set(copied.flatMap(({ original }) => original.symmetry?.variants ?? [original.symmetry?.variant ?? -1]));
  for (let v = 0; v < 2 * axis.count; v++) if (!covered.has(v)) return null;
  const m = affine;
  const target = placeAxis(movedAxis(axis, m));
  if (!target) return null;

  const source = joined.source;
  const sourceId = copyIdOf(source.id) ?? randomUuid();
  const colorId = colors.get(source.colorId) ?? source.colorId;
  let shape: JoinedCopy['shape'];
  if (joined.shape) {
    const generator: ShapeGenerator = { ...deepCopy(joined.shape), colorId, placement: composeAffine(m, joined.shape.placement ?? IDENTITY_AFFINE) };
    shape = { id: randomUuid(), generator };
  }
  const { genId: _g, ...plain } = deepCopy(source);
  const copiedSource: DesignObject = {
    ...plain,
    id: sourceId,
    colorId,
    path: mapPath(source.path, (p) => applyAffine(m, p)),
    params: transformParams(source.params, m),
    ...(shape && { genId: shape.id }),
  };
  const componentIds = Object.fromEntries(Object.entries(joined.componentIds).map(([key, id]) => [key, copyIdOf(id) ?? id]));
  const linkId = randomUuid();
  const record: SymmetryLink = {
    id: linkId,
    axisId: target.id,
    sourceIds: [sourceId],
    joined: {
      sector: movedSector(axis, joined.sector, m, target),
      axisCount: target.count,
      source: copiedSource,
      ...(shape && { shape: shape.generator }),
      componentIds,
    },
  };
  const members = new Map<string, DesignObject>();
  for (const { original, copy } of copied) {
    const owned = shape && !isGradientPartner(copy) ? { genId: shape.id } : {};
    members.set(copy.id, { ...copy, ...owned, symmetry: { ...original.symmetry!, linkId, sourceId } });
  }
  return { link: record, ...(shape && { shape }), members };
}
