// Linked symmetry copies: the sources of a link and, per variant of the
// axis, one counterpart of each source that follows it through every edit.
// The operations here create, rebuild and dissolve links and change axes;
// each returns a new project that keeps every unchanged record by reference
// (a rebuilt copy equal to the old one within 1e-7 stays the old record).
//
//   const linked = createSymmetryCopies(project, axisId, selectedIds);
//   const plain = dissolveSymmetryLinks(linked, [linkId]);
import { composeAffine, IDENTITY_AFFINE, invertAffine } from '../affine';
import type { Affine, DesignObject, Generator, Project, ShapeGenerator, SymmetryAxis, SymmetryLink } from '../model';
import { devFreeze } from '../model';
import { isGradientPartner } from '../params';
import type { StitchParams } from '../model/params';
import { canBeSymmetrySource, keepGuide, MAX_SYMMETRIC_OBJECTS, SymmetryError, symmetryTransforms, transformObject, transformParams } from './symmetry';
import { randomUuid } from '../../platform/uuid';

const TOLERANCE = 1e-7;

/** Equal within `tolerance` (1e-7) for numbers; a field absent on one side and undefined on the other counts as equal. */
export function nearlyEqual(a: unknown, b: unknown, tolerance = TOLERANCE): boolean {
  if (a === b) return true;
  if (typeof a === 'number' && typeof b === 'number') return Math.abs(a - b) <= tolerance;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  if (Array.isArray(a)) return a.length === (b as unknown[]).length && a.every((v, i) => nearlyEqual(v, (b as unknown[])[i], tolerance));
  const left = a as Record<string, unknown>;
  const right = b as Record<string, unknown>;
  return [...new Set([...Object.keys(left), ...Object.keys(right)])].every((k) => nearlyEqual(left[k], right[k], tolerance));
}

const shapeOf = (project: Project, object: DesignObject): ShapeGenerator | undefined => {
  const g = object.genId === undefined ? undefined : project.generators?.[object.genId];
  return g?.kind === 'shape' ? (g as ShapeGenerator) : undefined;
};

/** The number of objects that carry symmetry, outside the link `except`. */
const symmetricOutside = (project: Project, except: string) => project.objects.filter((o) => o.symmetry && o.symmetry.linkId !== except).length;

/** The selection closed under groups and gradient pairs, in project order. */
export function expandSymmetrySelection(project: Project, ids: Iterable<string>): DesignObject[] {
  const chosen = new Set(ids);
  const groups = new Set(project.objects.filter((o) => chosen.has(o.id) && o.groupId !== undefined).map((o) => o.groupId));
  for (const o of project.objects) if (o.groupId !== undefined && groups.has(o.groupId)) chosen.add(o.id);
  for (const o of project.objects) {
    if (isGradientPartner(o) && o.genId !== undefined && (chosen.has(o.id) || chosen.has(o.genId))) {
      chosen.add(o.id);
      chosen.add(o.genId);
    }
  }
  return project.objects.filter((o) => chosen.has(o.id));
}

/** Links every selected source (closed under groups and gradient pairs) to the axis and builds its copies. */
export function createSymmetryCopies(project: Project, axisId: string, ids: Iterable<string>): Project {
  const sources = expandSymmetrySelection(project, ids);
  if (!project.symmetryAxes?.[axisId]) throw new SymmetryError('symmetry.missingAxis');
  if (sources.length === 0 || !sources.every((o) => canBeSymmetrySource(project, o))) throw new SymmetryError('symmetry.unsupported');
  const link: SymmetryLink = { id: randomUuid(), axisId, sourceIds: sources.map((o) => o.id) };
  return rebuildSymmetryCopies({ ...project, symmetryLinks: { ...project.symmetryLinks, [link.id]: link } }, link);
}

/** A fill's guide path in variant v: the copy of the guide object when it is a source of this link, else none. */
function guideInVariant(params: StitchParams, source: StitchParams, copyIdOf: (sourceId: string) => string | undefined): StitchParams {
  if (params.mode !== 'fill' || source.mode !== 'fill' || source.guidePathId === undefined) return params;
  const guide = copyIdOf(source.guidePathId);
  const { guidePathId: _none, ...rest } = params;
  return (guide === undefined ? rest : { ...rest, guidePathId: guide }) as StitchParams;
}

/**
 * Builds the copies of a copies link again from its sources and the axis
 * as it is now: one member per source and variant, with stable ids, copy
 * groups and copy shape generators; unchanged members keep their records.
 * Fails with "symmetry.missingAxis" or "symmetry.tooLarge".
 */
export function rebuildSymmetryCopies(project: Project, link: SymmetryLink): Project {
  const axis: SymmetryAxis | undefined = project.symmetryAxes?.[link.axisId];
  if (!axis) throw new SymmetryError('symmetry.missingAxis');
  if (link.sourceIds.length * 2 * axis.count + symmetricOutside(project, link.id) > MAX_SYMMETRIC_OBJECTS) throw new SymmetryError('symmetry.tooLarge');
  const transforms = symmetryTransforms(axis);
  const byId = new Map(project.objects.map((o) => [o.id, o]));
  const existing = new Map<string, DesignObject>();
  const copyGroups = new Map<string, string>();
  for (const o of project.objects) {
    if (o.symmetry?.linkId !== link.id) continue;
    existing.set(`${o.symmetry.sourceId}\n${o.symmetry.variant}`, o);
    const sourceGroup = byId.get(o.symmetry.sourceId)?.groupId;
    if (o.symmetry.variant > 0 && sourceGroup !== undefined && o.groupId !== undefined) copyGroups.set(`${o.symmetry.variant}\n${sourceGroup}`, o.groupId);
  }
  const sources = link.sourceIds.map((id) => byId.get(id)).filter((o): o is DesignObject => o !== undefined);
  const memberId = (sourceId: string, v: number) => (v === 0 ? sourceId : (existing.get(`${sourceId}\n${v}`)?.id ?? randomUuid()));
  const ids = new Map<string, string>();
  for (let v = 0; v < transforms.length; v++) for (const s of sources) ids.set(`${s.id}\n${v}`, memberId(s.id, v));

  const generators: Record<string, Generator> = { ...project.generators };
  const groupNames: Record<string, string> = { ...project.groupNames };
  const usedGroups = new Set(project.objects.map((o) => o.groupId).filter((g) => g !== undefined));
  const produced = new Map<string, DesignObject>();
  for (let v = 0; v < transforms.length; v++) {
    for (const s of sources) {
      const shape = shapeOf(project, s);
      if (v === 0 && shape && !isGradientPartner(s)) {
        const stitch = shape.placement ? keepGuide(transformParams(s.params, invertAffine(shape.placement)), s.params) : s.params;
        generators[s.genId!] = { ...shape, stitch, colorId: s.colorId, name: s.name };
      }
      const id = ids.get(`${s.id}\n${v}`)!;
      const old = existing.get(`${s.id}\n${v}`);
      let member: DesignObject = v === 0 ? { ...s, stitchPlacement: s.stitchPlacement ?? IDENTITY_AFFINE } : transformObject(s, transforms[v]!);
      const { stopAfter: _stop, genId: _gen, ...rest } = member;
      const stopAfter = old ? old.stopAfter : s.stopAfter;
      member = {
        ...rest,
        id,
        ...(stopAfter && { stopAfter }),
        symmetry: { linkId: link.id, sourceId: s.id, variant: v },
        ...(v === 0 && s.genId !== undefined && { genId: s.genId }),
      };
      if (v > 0) {
        const copyIdOf = (sourceId: string) => (link.sourceIds.includes(sourceId) ? ids.get(`${sourceId}\n${v}`) : undefined);
        member = { ...member, params: guideInVariant(member.params, s.params, copyIdOf) };
        if (member.paramsByMode) {
          const byMode = Object.fromEntries(
            Object.entries(member.paramsByMode).map(([m, p]) => [m, guideInVariant(p!, s.paramsByMode![m as StitchParams['mode']]!, copyIdOf)]),
          );
          member = { ...member, paramsByMode: byMode };
        }
        if (s.groupId !== undefined) {
          const key = `${v}\n${s.groupId}`;
          let group = copyGroups.get(key);
          if (group === undefined) {
            const derived = `${link.id}/${v}/${s.groupId}`;
            group = usedGroups.has(derived) ? randomUuid() : derived;
            copyGroups.set(key, group);
            usedGroups.add(group);
          }
          if (groupNames[s.groupId] !== undefined) groupNames[group] = groupNames[s.groupId]!;
          member = { ...member, groupId: group };
        }
        const genId = copyOwner(project, s, v, link, old, ids, transforms[v]!, generators, member);
        if (genId !== undefined) member = { ...member, genId };
      }
      produced.set(id, old && nearlyEqual(old, member) ? old : member);
    }
  }
  const placed = new Set<string>();
  const objects: DesignObject[] = [];
  for (const o of project.objects) {
    if (produced.has(o.id)) {
      objects.push(produced.get(o.id)!);
      placed.add(o.id);
    } else if (o.symmetry?.linkId !== link.id) {
      objects.push(o);
    }
  }
  const fresh = [...produced.values()].filter((o) => !placed.has(o.id));
  const lastSource = objects.reduce((last, o, i) => (link.sourceIds.includes(o.id) ? i : last), -1);
  objects.splice(lastSource + 1, 0, ...fresh);
  const named = new Set(objects.map((o) => o.genId));
  for (const [id, g] of Object.entries(generators)) if (g.kind === 'shape' && !named.has(id)) delete generators[id];
  return devFreeze({ ...project, objects, generators, ...(Object.keys(groupNames).length > 0 && { groupNames }) });
}

/** The generator id of a copy in variant v, writing its copy shape generator; undefined for none. */
function copyOwner(
  project: Project,
  source: DesignObject,
  v: number,
  link: SymmetryLink,
  old: DesignObject | undefined,
  ids: Map<string, string>,
  transform: Affine,
  generators: Record<string, Generator>,
  copy: DesignObject,
): string | undefined {
  if (isGradientPartner(source)) return source.genId !== undefined ? ids.get(`${source.genId}\n${v}`) : undefined;
  const shape = generators[source.genId ?? ''];
  if (!shape || shape.kind !== 'shape' || !shapeOf(project, source)) return undefined;
  const derived = `${link.id}/${v}/${source.genId}`;
  const id = old?.genId !== undefined && old.genId !== derived ? old.genId : derived;
  const placement = composeAffine(transform, (shape as ShapeGenerator).placement ?? IDENTITY_AFFINE);
  const stitch = keepGuide(transformParams(copy.params, invertAffine(placement)), (shape as ShapeGenerator).stitch);
  const next: ShapeGenerator = { ...(shape as ShapeGenerator), placement, stitch };
  const before = project.generators?.[id];
  generators[id] = before && nearlyEqual(before, next) ? before : next;
  return id;
}

/** The links removed; their members keep everything but their symmetry reference (joined members not gradient partners lose their generator id). */
export function dissolveSymmetryLinks(project: Project, linkIds: Iterable<string>): Project {
  const gone = new Set(linkIds);
  const links = project.symmetryLinks ?? {};
  if (![...gone].some((id) => links[id])) return project;
  const objects = project.objects.map((o) => {
    if (!o.symmetry || !gone.has(o.symmetry.linkId)) return o;
    const { symmetry: _s, ...rest } = o;
    if (links[o.symmetry.linkId]?.joined && !isGradientPartner(o)) {
      const { genId: _g, ...plain } = rest;
      return plain;
    }
    return rest;
  });
  const remaining = Object.fromEntries(Object.entries(links).filter(([id]) => !gone.has(id)));
  const { symmetryLinks: _l, ...rest } = project;
  return devFreeze({ ...rest, objects, ...(Object.keys(remaining).length > 0 && { symmetryLinks: remaining }) });
}

/** Dissolves the links the selection touches and deletes their members that were not selected. */
export function dissolveSymmetryForSelection(project: Project, ids: Iterable<string>): Project {
  const selected = new Set(expandSymmetrySelection(project, ids).map((o) => o.id));
  const touched = new Set(project.objects.filter((o) => selected.has(o.id) && o.symmetry).map((o) => o.symmetry!.linkId));
  if (touched.size === 0) return project;
  const dissolved = dissolveSymmetryLinks(project, touched);
  const deleted = new Set(project.objects.filter((o) => o.symmetry && touched.has(o.symmetry.linkId) && !selected.has(o.id)).map((o) => o.id));
  const objects = dissolved.objects.filter((o) => !deleted.has(o.id));
  const named = new Set(objects.map((o) => o.genId));
  const generators = Object.fromEntries(Object.entries(dissolved.generators ?? {}).filter(([id]) => named.has(id)));
  const groups = new Set(objects.map((o) => o.groupId));
  const groupNames = Object.fromEntries(Object.entries(dissolved.groupNames ?? {}).filter(([id]) => groups.has(id)));
  const { generators: _g, groupNames: _n, ...rest } = dissolved;
  return devFreeze({
    ...rest,
    objects,
    ...(Object.keys(groupNames).length > 0 && { groupNames }),
    ...(Object.keys(generators).length > 0 && { generators }),
  });
}

/** The axis removed and every link on it dissolved. */
export function removeSymmetryAxis(project: Project, axisId: string): Project {
  if (!project.symmetryAxes?.[axisId]) return project;
  const links = Object.values(project.symmetryLinks ?? {})
    .filter((l) => l.axisId === axisId)
    .map((l) => l.id);
  const dissolved = dissolveSymmetryLinks(project, links);
  const axes = Object.fromEntries(Object.entries(project.symmetryAxes).filter(([id]) => id !== axisId));
  const { symmetryAxes: _a, ...rest } = dissolved;
  return devFreeze({ ...rest, ...(Object.keys(axes).length > 0 && { symmetryAxes: axes }) });
}

/**
 * The axis with the patch merged (the copies follow in the next reflow). A
 * locked axis ignores a move unless the same patch unlocks it. Fails with
 * "symmetry.invalidAxis" for a centre or angle that is not finite, or with
 * the transforms' own errors.
 */
export function updateSymmetryAxis(project: Project, axisId: string, patch: Partial<Omit<SymmetryAxis, 'id'>>): Project {
  const axis = project.symmetryAxes?.[axisId];
  if (!axis) return project;
  const moves = patch.center !== undefined || patch.angleDeg !== undefined || patch.count !== undefined;
  if (axis.locked && moves && patch.locked !== false) return project;
  const next = { ...axis, ...patch };
  if (JSON.stringify(next) === JSON.stringify(axis)) return project;
  if (![next.center.x, next.center.y, next.angleDeg].every(Number.isFinite)) throw new SymmetryError('symmetry.invalidAxis');
  symmetryTransforms(next);
  return devFreeze({ ...project, symmetryAxes: { ...project.symmetryAxes, [axisId]: next } });
}
