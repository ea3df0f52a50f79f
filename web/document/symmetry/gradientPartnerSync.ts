// Gradient partners of symmetric objects, kept in step with their primaries
// after every reflow: a gradient fill's partner (the object that sews its
// second colour) must belong to the same symmetry as its primary and sit
// where the primary's copy sits.
//
//   const next = syncGradientPartners(reflowed);   // the same project when all partners follow
import type { DerivedRules } from '../derivedRules';
import type { Affine, DesignObject, Project, SymmetryLink, SymmetryRef } from '../model';
import { isGradientPartner } from '../params';
import { MAX_SYMMETRIC_OBJECTS, SymmetryError } from './symmetry';

const sameList = <T>(a: readonly T[] | undefined, b: readonly T[] | undefined) =>
  a === b || (a !== undefined && b !== undefined && a.length === b.length && a.every((v, i) => v === b[i]));

const sameRef = (a: SymmetryRef | undefined, b: SymmetryRef | undefined) =>
  a === b ||
  (a !== undefined &&
    b !== undefined &&
    a.linkId === b.linkId &&
    a.sourceId === b.sourceId &&
    a.variant === b.variant &&
    a.componentKey === b.componentKey &&
    sameList(a.variants, b.variants));

/** The partner with this symmetry reference and placement; the same record when it already has them. */
function following(partner: DesignObject, symmetry: SymmetryRef, placement: Affine | undefined): DesignObject {
  if (sameRef(partner.symmetry, symmetry) && sameList(partner.stitchPlacement, placement)) return partner;
  const { stitchPlacement: _old, ...rest } = partner;
  return { ...rest, symmetry, ...(placement && { stitchPlacement: placement }) };
}

/**
 * Keeps gradient partners in step with their primaries. In a copies link,
 * source ids that name no object are dropped and the partner of a source
 * primary becomes a source too; the partner of every member of such a source
 * refers to the source's partner in the member's variant and takes the
 * member's stitch placement. In a joined link a partner takes its primary's
 * symmetry reference and no placement. Fails with "symmetry.tooLarge" beyond
 * 10,000 symmetric objects. The same project when nothing changes.
 */
export function syncGradientPartners(project: Project): Project {
  const links = project.symmetryLinks;
  if (!links || Object.keys(links).length === 0) return project;
  const byId = new Map(project.objects.map((o) => [o.id, o]));
  // Primary id → its partner (a partner's genId names its primary).
  const partnerOf = new Map<string, DesignObject>();
  for (const o of project.objects) if (isGradientPartner(o) && o.genId !== undefined) partnerOf.set(o.genId, o);

  let linksChanged = false;
  const nextLinks: Record<string, SymmetryLink> = {};
  for (const [id, link] of Object.entries(links)) {
    let sourceIds = link.sourceIds.filter((s) => byId.has(s));
    if (!link.joined) {
      const partners = sourceIds.map((s) => partnerOf.get(s)?.id).filter((p): p is string => p !== undefined && !sourceIds.includes(p));
      sourceIds = [...sourceIds, ...partners];
    }
    const same = sameList(sourceIds, link.sourceIds);
    nextLinks[id] = same ? link : { ...link, sourceIds };
    linksChanged ||= !same;
  }

  const objects = project.objects.map((o) => {
    if (!isGradientPartner(o) || o.genId === undefined) return o;
    const member = byId.get(o.genId);
    const ref = member?.symmetry;
    const link = ref && nextLinks[ref.linkId];
    if (!link) return o;
    if (link.joined) return following(o, ref, undefined);
    const sourcePartner = partnerOf.get(ref.sourceId);
    if (!sourcePartner) return o;
    return following(o, { linkId: ref.linkId, sourceId: sourcePartner.id, variant: ref.variant }, member.stitchPlacement);
  });
  if (objects.filter((o) => o.symmetry).length > MAX_SYMMETRIC_OBJECTS) throw new SymmetryError('symmetry.tooLarge');
  const objectsChanged = objects.some((o, i) => o !== project.objects[i]);
  if (!linksChanged && !objectsChanged) return project;
  return { ...project, objects: objectsChanged ? objects : project.objects, symmetryLinks: linksChanged ? nextLinks : links };
}

export const gradientPartnerRules: Partial<DerivedRules> = { syncGradientPartners };
