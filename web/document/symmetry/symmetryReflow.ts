// The reflow that keeps linked copies in step after every edit (the tab
// store's commit step calls it): an edit of any member edits its source and
// through it every counterpart, deleting a member deletes its whole set, and
// moving every member of a symmetry together moves its axis instead.
//
//   const next = reflowSymmetry(before, after);   // throws SymmetryError to cancel the edit
import { affineAngle, applyAffine, composeAffine, invertAffine } from '../affine';
import type { Affine, DesignObject, Path, Project, ShapeGenerator, SymmetryAxis, SymmetryLink } from '../model';
import { devFreeze } from '../model';
import { shapeGeneratorPath } from '../generators/shapes';
import { canBeSymmetrySource, similarityBetween, SymmetryError, symmetryTransforms, transformObject } from './symmetry';
import { nearlyEqual, rebuildSymmetryCopies } from './symmetryLinks';
import { reconcileJoinedSymmetry } from './joinedSymmetry';

const TOLERANCE = 1e-7;
const EDITABLE = ['path', 'params', 'paramsByMode', 'colorId', 'name', 'visible', 'locked', 'startLocked', 'trimAfter'] as const;

const editable = (o: DesignObject) => Object.fromEntries(EDITABLE.map((k) => [k, o[k]]));

function mapsOnto(m: Affine, from: Path, to: Path): boolean {
  if (from.subpaths.length !== to.subpaths.length) return false;
  return from.subpaths.every((s, i) => {
    const t = to.subpaths[i]!;
    if (s.anchors.length !== t.anchors.length) return false;
    return s.anchors.every((a, k) => {
      const b = t.anchors[k]!;
      const near = (p: { x: number; y: number } | null, q: { x: number; y: number } | null) => {
        if (p === null || q === null) return p === q;
        const r = applyAffine(m, p);
        return Math.abs(r.x - q.x) <= TOLERANCE && Math.abs(r.y - q.y) <= TOLERANCE;
      };
      return near(a.p, b.p) && near(a.hIn, b.hIn) && near(a.hOut, b.hOut);
    });
  });
}

const joinedPath = (paths: readonly Path[]): Path => ({ subpaths: paths.flatMap((p) => p.subpaths) });
const isIdentity = (m: Affine) => nearlyEqual(m, [1, 0, 0, 1, 0, 0]);

/** Relabels a variant when the axis is mirrored: rotations k ↔ count − k, reflections likewise. */
function mirroredVariant(variant: number, count: number): number {
  return variant < count ? (count - variant) % count : count + ((count - (variant - count)) % count);
}

/** Moves the axes whose whole symmetry the edit moved; answers the project and the moved axis ids. */
function moveWholeSymmetries(before: Project, after: Project): { project: Project; moved: Set<string> } {
  const moved = new Set<string>();
  let project = after;
  for (const [axisId, axis] of Object.entries(after.symmetryAxes ?? {})) {
    if (before.symmetryAxes?.[axisId] !== axis) continue;
    const links = Object.values(after.symmetryLinks ?? {}).filter((l) => l.axisId === axisId && before.symmetryLinks?.[l.id]);
    if (links.length === 0 || links.some((l) => before.symmetryLinks![l.id]!.joined !== l.joined)) continue;
    const linkIds = new Set(links.map((l) => l.id));
    const members = before.objects.filter((o) => o.symmetry && linkIds.has(o.symmetry.linkId));
    const now = new Map(project.objects.map((o) => [o.id, o]));
    if (members.length === 0 || !members.every((m) => now.has(m.id) && now.get(m.id)!.path !== m.path)) continue;
    const first = members[0]!;
    const firstNow = now.get(first.id)!;
    let m: Affine | undefined;
    if (first.stitchPlacement && firstNow.stitchPlacement && !nearlyEqual(first.stitchPlacement, firstNow.stitchPlacement)) {
      m = composeAffine(firstNow.stitchPlacement, invertAffine(first.stitchPlacement));
    } else {
      m = similarityBetween(joinedPath(members.map((o) => o.path)), joinedPath(members.map((o) => now.get(o.id)!.path)));
    }
    if (!m || !members.every((o) => mapsOnto(m!, o.path, now.get(o.id)!.path))) continue;
    const [a, b, c, d] = m;
    const similar = Math.abs(a * a + b * b - (c * c + d * d)) <= TOLERANCE && Math.abs(a * c + b * d) <= TOLERANCE;
    if (!similar) throw new SymmetryError('symmetry.conflict');
    if (axis.locked) throw new SymmetryError('symmetry.dissolveFirst');
    const next: SymmetryAxis = { ...axis, center: applyAffine(m, axis.center), angleDeg: affineAngle(m, axis.angleDeg) };
    const mirrors = a * d - b * c < 0;
    const objects = project.objects.map((o) =>
      mirrors && o.symmetry && linkIds.has(o.symmetry.linkId)
        ? { ...o, symmetry: { ...o.symmetry, variant: mirroredVariant(o.symmetry.variant, axis.count) } }
        : o,
    );
    project = { ...project, objects, symmetryAxes: { ...project.symmetryAxes, [axisId]: next } };
    moved.add(axisId);
  }
  return { project, moved };
}

/** A fill edited in a copy: its guide path named back in the source's terms. */
function resolveGuide(
  source: DesignObject,
  mapped: DesignObject,
  memberBefore: DesignObject,
  memberNow: DesignObject,
  link: SymmetryLink,
  before: Project,
): DesignObject {
  if (mapped.params.mode !== 'fill' || memberNow.params.mode !== 'fill') return mapped;
  const guide = memberNow.params.guidePathId;
  const guideMember = guide === undefined ? undefined : before.objects.find((o) => o.id === guide && o.symmetry?.linkId === link.id);
  let guidePathId: string | undefined;
  if (guideMember) {
    guidePathId = guideMember.symmetry!.sourceId;
  } else if (
    memberBefore.params.mode === 'fill' &&
    memberBefore.params.guidePathId === guide &&
    nearlyEqual(memberBefore.params.guideCurve, memberNow.params.guideCurve) &&
    memberNow.params.guideCurve !== undefined &&
    source.params.mode === 'fill' &&
    source.params.guidePathId !== undefined
  ) {
    guidePathId = source.params.guidePathId;
  } else {
    return mapped;
  }
  return { ...mapped, params: { ...mapped.params, guidePathId } };
}

function reflowLink(before: Project, project: Project, link: SymmetryLink, moved: Set<string>): Project {
  const axisBefore = before.symmetryAxes?.[link.axisId];
  if (!axisBefore || !project.symmetryAxes?.[link.axisId]) throw new SymmetryError('symmetry.missingAxis');
  const transforms = symmetryTransforms(axisBefore);
  const now = new Map(project.objects.map((o) => [o.id, o]));
  const membersBefore = before.objects.filter((o) => o.symmetry?.linkId === link.id);
  const removedSources = new Set(membersBefore.filter((o) => !now.has(o.id)).map((o) => o.symmetry!.sourceId));
  if (removedSources.size > 0) {
    const existedBefore = new Set(before.objects.map((o) => o.id));
    if (project.objects.some((o) => !existedBefore.has(o.id) && !o.symmetry)) throw new SymmetryError('symmetry.dissolveFirst');
  }
  const generators = { ...project.generators };
  const sources = new Map<string, DesignObject>();
  for (const memberBefore of membersBefore) {
    const ref = memberBefore.symmetry!;
    const member = now.get(memberBefore.id);
    if (!member || removedSources.has(ref.sourceId) || (moved.has(link.axisId) && ref.variant !== 0)) continue;
    const sourceBefore = before.objects.find((o) => o.id === ref.sourceId)!;
    if (!canBeSymmetrySource(project, { ...member, symmetry: undefined, locked: false }) || member.groupId !== memberBefore.groupId) {
      throw new SymmetryError('symmetry.dissolveFirst');
    }
    const generatorNow = member.genId === undefined ? undefined : project.generators?.[member.genId];
    const generatorBefore = memberBefore.genId === undefined ? undefined : before.generators?.[memberBefore.genId];
    const unchanged =
      nearlyEqual(editable(member), editable(memberBefore)) && member.genId === memberBefore.genId && nearlyEqual(generatorNow, generatorBefore);
    if (unchanged) continue;
    let shape = generatorNow as ShapeGenerator | undefined;
    if (shape && shape.kind !== 'shape') throw new SymmetryError('symmetry.dissolveFirst');
    if (shape) {
      const d = similarityBetween(shapeGeneratorPath(shape), member.path);
      if (d && !isIdentity(d)) shape = { ...shape, placement: composeAffine(d, shape.placement ?? [1, 0, 0, 1, 0, 0]) };
    }
    const back = ref.variant === 0 ? undefined : invertAffine(transforms[ref.variant]!);
    let mapped = back ? transformObject(member, back) : member;
    const { stopAfter: _s, groupId: _g, genId: _i, ...rest } = mapped;
    mapped = {
      ...rest,
      id: ref.sourceId,
      ...(sourceBefore.stopAfter && { stopAfter: sourceBefore.stopAfter }),
      ...(sourceBefore.groupId !== undefined && { groupId: sourceBefore.groupId }),
      ...(sourceBefore.genId !== undefined && member.genId !== undefined && { genId: sourceBefore.genId }),
      symmetry: { linkId: link.id, sourceId: ref.sourceId, variant: 0 },
    };
    if (ref.variant > 0) mapped = resolveGuide(sourceBefore, mapped, memberBefore, member, link, before);
    const earlier = sources.get(ref.sourceId);
    if (earlier && !nearlyEqual(editable(earlier), editable(mapped))) throw new SymmetryError('symmetry.conflict');
    sources.set(ref.sourceId, mapped);
    if (sourceBefore.genId !== undefined) {
      if (shape) {
        generators[sourceBefore.genId] = back ? { ...shape, placement: composeAffine(back, shape.placement ?? [1, 0, 0, 1, 0, 0]) } : shape;
      } else if (generatorBefore?.kind === 'shape') {
        delete generators[sourceBefore.genId];
      }
    }
  }
  const keptSources = link.sourceIds.filter((id) => !removedSources.has(id));
  let objects = project.objects.filter((o) => !(o.symmetry?.linkId === link.id && removedSources.has(o.symmetry.sourceId)));
  objects = objects.map((o) => sources.get(o.id) ?? o);
  const next = { ...project, objects, generators };
  if (keptSources.length === 0) {
    const links = Object.fromEntries(Object.entries(project.symmetryLinks ?? {}).filter(([id]) => id !== link.id));
    return { ...next, symmetryLinks: links };
  }
  const kept = { ...link, sourceIds: keptSources };
  return rebuildSymmetryCopies({ ...next, symmetryLinks: { ...project.symmetryLinks, [link.id]: kept } }, kept);
}

/**
 * The project after an edit with every copies link in step. Throws
 * SymmetryError ("symmetry.conflict", "symmetry.dissolveFirst",
 * "symmetry.missingAxis", "symmetry.tooLarge") to cancel the edit.
 */
export function reflowSymmetry(before: Project, after: Project): Project {
  const untouched =
    before.objects === after.objects &&
    before.generators === after.generators &&
    before.symmetryAxes === after.symmetryAxes &&
    before.symmetryLinks === after.symmetryLinks &&
    before.groupNames === after.groupNames;
  if (!after.symmetryLinks || Object.keys(after.symmetryLinks).length === 0 || untouched) return after;
  let { project, moved } = moveWholeSymmetries(before, after);
  for (const link of Object.values(after.symmetryLinks)) {
    if (link.joined) {
      project = reconcileJoinedSymmetry(before, project, project.symmetryLinks![link.id]!, moved.has(link.axisId));
      continue;
    }
    if (!before.symmetryLinks?.[link.id]) {
      project = rebuildSymmetryCopies(project, project.symmetryLinks![link.id]!);
      continue;
    }
    project = reflowLink(before, project, project.symmetryLinks![link.id]!, moved);
  }
  if (project.symmetryLinks && Object.keys(project.symmetryLinks).length === 0) {
    const { symmetryLinks: _l, ...rest } = project;
    project = rest;
  }
  return devFreeze(project);
}
