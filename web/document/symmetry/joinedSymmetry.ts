// Joined symmetry links: a source drawing confined to one sector of an axis,
// repeated by the axis's transforms and merged where the pieces touch; each
// connected result (a component) is one design object. The operations here
// create a link, replace its source, rebuild its members from the source and
// reconcile it after an edit; each keeps unchanged records by reference and
// keeps member ids stable through the link's component ids.
//
//   const joined = createJoinedSymmetry(project, axisId, [circleId], 0);
//   const redrawn = replaceJoinedSource(joined, linkId, newPath);
//   installDerivedRules(joinedSymmetryRules);
import { applyAffine, composeAffine, IDENTITY_AFFINE, invertAffine } from '../affine';
import type { DerivedRules } from '../derivedRules';
import type { Affine, DesignObject, Generator, JoinedSymmetry, Path, Point, Project, ShapeGenerator, SymmetryAxis, SymmetryLink } from '../model';
import { devFreeze } from '../model';
import { isGradientPartner } from '../params';
import type { StitchParams } from '../model/params';
import { mapPath } from '../../engine/geometry';
import { deepCopy } from '../projectRecords';
import { shapeGeneratorPath } from '../generators/shapes';
import { keepGuide, similarityBetween, SymmetryError, type SymmetryErrorKey, transformParams } from './symmetry';
import { nearlyEqual } from './symmetryLinks';
import { joinedComponents, sectorOf, type JoinedComponentRecord } from '../../engine/joinedSymmetry';
import { EngineError } from '../../engine/reply';
import { randomUuid } from '../../platform/uuid';

const JOINED_MODES: readonly string[] = ['fill', 'satin', 'running', 'quilt', 'applique', 'none'];
const PROBE_MM = 10;

/** The members of a link that are not gradient partners, in list order. */
export const joinedMembers = (project: Project, linkId: string) => project.objects.filter((o) => o.symmetry?.linkId === linkId && !isGradientPartner(o));

const shapeOf = (project: Pick<Project, 'generators'>, object: DesignObject): ShapeGenerator | undefined => {
  const g = object.genId === undefined ? undefined : project.generators?.[object.genId];
  return g?.kind === 'shape' ? (g as ShapeGenerator) : undefined;
};

/** Whether an object may become the source of a joined symmetry. */
function canBeJoinedSource(project: Project, object: DesignObject | undefined): object is DesignObject {
  if (!object || object.symmetry || object.stitchSource || object.registration || object.bastingFrame) return false;
  if (!JOINED_MODES.includes(object.params.mode)) return false;
  const generator = object.genId === undefined ? undefined : project.generators?.[object.genId];
  return generator === undefined || generator.kind === 'shape';
}

/** The source's parameters as a component carries them: satins lose their centreline role and branch profiles, which a centreline component sets anew. */
function componentParams(params: StitchParams, component: JoinedComponentRecord | null): StitchParams {
  if (params.mode !== 'satin') return params;
  const { pathRole: _role, subpathWidthProfiles: _profiles, ...plain } = params;
  if (!component?.centerline) return plain;
  return { ...plain, pathRole: 'centerline', ...(component.profiles.length > 0 && { subpathWidthProfiles: component.profiles }) };
}

/** JSON text with sorted keys: records read from a file and records built here compare equal. */
function canonical(value: unknown): string {
  return JSON.stringify(value, (_key, v: unknown) =>
    v && typeof v === 'object' && !Array.isArray(v)
      ? Object.fromEntries(Object.entries(v as Record<string, unknown>).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)))
      : v,
  );
}

// One outline record per shape record, so that the components' cache, keyed
// by path records, serves shape sources too.
const outlines = new WeakMap<ShapeGenerator, Path>();
function outlineOf(shape: ShapeGenerator): Path {
  let path = outlines.get(shape);
  if (!path) outlines.set(shape, (path = shapeGeneratorPath(shape)));
  return path;
}

/** The components of a link's source on its axis, engine refusals raised as symmetry errors. */
function componentsOf(link: SymmetryLink, axis: SymmetryAxis): readonly JoinedComponentRecord[] {
  const joined = link.joined!;
  const source = joined.source;
  const path = joined.shape ? outlineOf(joined.shape) : source.path;
  const satin = source.params.mode === 'satin' ? source.params : undefined;
  try {
    return joinedComponents(path, axis, joined.sector, satin?.widthProfile, satin ? satin.widthMm : 2).components;
  } catch (e) {
    const code = e instanceof EngineError ? e.code : '';
    throw new SymmetryError((code.startsWith('symmetry.') ? code : 'symmetry.joined.failed') as SymmetryErrorKey);
  }
}

const sharesVariant = (o: DesignObject, variants: readonly number[]) =>
  (o.symmetry?.variants ?? [o.symmetry?.variant]).some((v) => v !== undefined && variants.includes(v));

/**
 * The link's members computed again from its source and the axis as it is
 * now, in place of the old ones. Fails with "symmetry.missingAxis" or the
 * computation's refusal ("symmetry.joined.failed" for anything else); the
 * project then stays as it was.
 */
export function rebuildJoinedSymmetry(project: Project, link: SymmetryLink): Project {
  const axis = project.symmetryAxes?.[link.axisId];
  if (!axis) throw new SymmetryError('symmetry.missingAxis');
  const joined = link.joined!;
  const source = joined.source;
  const components = componentsOf(link, axis);

  const existing = joinedMembers(project, link.id);
  // A drawing that becomes joined stands where its first member goes.
  const converted = existing.length === 0 ? project.objects.find((o) => o.id === source.id && !o.symmetry) : undefined;
  const places = converted ? [converted] : existing;
  const inLink = new Set(places.map((o) => o.id));
  const outside = new Set(project.objects.filter((o) => !inLink.has(o.id) && o.symmetry?.linkId !== link.id).map((o) => o.id));
  const used = new Set<string>();
  const fresh = () => {
    let id = randomUuid();
    while (used.has(id) || outside.has(id)) id = randomUuid();
    return id;
  };
  const componentIds: Record<string, string> = {};
  const ids = components.map((c, i) => {
    let id = joined.componentIds[c.key];
    if (id === undefined || used.has(id) || outside.has(id)) {
      id = i === 0 ? (existing[0]?.id ?? source.id) : fresh();
      if (used.has(id) || outside.has(id)) id = fresh();
    }
    used.add(id);
    componentIds[c.key] = id;
    return id;
  });

  const byId = new Map(existing.map((o) => [o.id, o]));
  const { symmetry: _s, stitchPlacement: _p, stopAfter: _a, genId: _g, ...base } = source;
  const members = components.map((c, i): DesignObject => {
    const id = ids[i]!;
    const old = byId.get(id);
    const stopAfter = old?.stopAfter === true || existing.some((o) => o.stopAfter && sharesVariant(o, c.variants));
    const member: DesignObject = {
      ...base,
      id,
      path: c.path,
      params: componentParams(source.params, c),
      symmetry: { linkId: link.id, sourceId: source.id, variant: c.variants[0]!, variants: c.variants, componentKey: c.key },
      ...(stopAfter && { stopAfter: true as const }),
      ...(joined.shape && source.genId !== undefined && { genId: source.genId }),
    };
    return old && canonical(old) === canonical(member) ? old : member;
  });

  // Each member goes where its old self with the same key stood, else where
  // the first member sharing a variant stood, else where the first stood.
  const index = new Map(project.objects.map((o, i) => [o, i]));
  const slotOf = (m: DesignObject, c: JoinedComponentRecord): number => {
    const same = byId.get(m.id);
    if (same && same.symmetry?.componentKey === c.key) return index.get(same)!;
    const sharing = existing.find((o) => sharesVariant(o, c.variants));
    if (sharing) return index.get(sharing)!;
    return places.length > 0 ? index.get(places[0]!)! : project.objects.length;
  };
  const atSlot = new Map<number, DesignObject[]>();
  members.forEach((m, i) => {
    const slot = slotOf(m, components[i]!);
    atSlot.set(slot, [...(atSlot.get(slot) ?? []), m]);
  });
  const memberIds = new Set(ids);
  const objects: DesignObject[] = [];
  project.objects.forEach((o, i) => {
    objects.push(...(atSlot.get(i) ?? []));
    const old = inLink.has(o.id) && (o.symmetry?.linkId === link.id || o === converted);
    const strayPartner = o.symmetry?.linkId === link.id && isGradientPartner(o) && !memberIds.has(o.genId ?? '');
    if (!old && !strayPartner) objects.push(o);
  });
  objects.push(...(atSlot.get(project.objects.length) ?? []));

  const sameIds = canonical(componentIds) === canonical(joined.componentIds);
  const record = sameIds ? link : { ...link, joined: { ...joined, componentIds } };
  const unchanged = sameIds && objects.length === project.objects.length && objects.every((o, i) => o === project.objects[i]);
  if (unchanged) return project;
  return devFreeze({ ...project, objects, symmetryLinks: { ...project.symmetryLinks, [link.id]: record } });
}

/**
 * One joined link per given object, in its sector of the axis. Fails with
 * "symmetry.missingAxis", "symmetry.joined.invalidRegion" or, for an object
 * that cannot be a joined source, "symmetry.joined.unsupported".
 */
export function createJoinedSymmetry(project: Project, axisId: string, ids: readonly string[], sector: unknown): Project {
  const axis = project.symmetryAxes?.[axisId];
  if (!axis) throw new SymmetryError('symmetry.missingAxis');
  if (!Number.isInteger(sector) || (sector as number) < 0 || (sector as number) >= 2 * axis.count) throw new SymmetryError('symmetry.joined.invalidRegion');
  let next = project;
  for (const id of ids) {
    const object = next.objects.find((o) => o.id === id);
    if (!canBeJoinedSource(next, object)) throw new SymmetryError('symmetry.joined.unsupported');
    const { symmetry: _s, stitchPlacement: _p, ...source } = deepCopy(object);
    const shape = shapeOf(next, object);
    const joined: JoinedSymmetry = { sector: sector as number, axisCount: axis.count, source, ...(shape && { shape: deepCopy(shape) }), componentIds: {} };
    const link: SymmetryLink = { id: randomUuid(), axisId, sourceIds: [object.id], joined };
    next = rebuildJoinedSymmetry({ ...next, symmetryLinks: { ...next.symmetryLinks, [link.id]: link } }, link);
  }
  return next;
}

/** The source redrawn: a copy of the path, no shape generator any more, and the link rebuilt. Fails with "symmetry.missingAxis" for a link that is not joined. */
export function replaceJoinedSource(project: Project, linkId: string, path: Path): Project {
  const link = project.symmetryLinks?.[linkId];
  if (!link?.joined) throw new SymmetryError('symmetry.missingAxis');
  const { genId, ...rest } = link.joined.source;
  const { shape: _shape, ...joined } = link.joined;
  const next: SymmetryLink = { ...link, joined: { ...joined, source: { ...rest, path: deepCopy(path) } } };
  let generators = project.generators;
  if (genId !== undefined && generators?.[genId]) {
    const { [genId]: _gone, ...others } = generators;
    generators = others;
  }
  return rebuildJoinedSymmetry({ ...project, generators, symmetryLinks: { ...project.symmetryLinks, [linkId]: next } }, next);
}

/** The fields of a member that its source takes when they were edited. */
const attributes = (o: DesignObject) => ({ params: componentParams(o.params, null), colorId: o.colorId, name: o.name, visible: o.visible, locked: o.locked });

const bisectorProbe = (axis: SymmetryAxis, sector: number): Point => {
  const deg = axis.angleDeg + ((sector + 0.5) * 180) / axis.count;
  return { x: axis.center.x + PROBE_MM * Math.cos((deg * Math.PI) / 180), y: axis.center.y + PROBE_MM * Math.sin((deg * Math.PI) / 180) };
};

/** The sector on `to` of the point 10 mm out along the old sector's bisector, carried by M. */
export function movedSector(from: SymmetryAxis, sector: number, m: Affine, to: SymmetryAxis): number {
  return sectorOf(to, applyAffine(m, bisectorProbe(from, sector)));
}

function withoutLink(project: Project, linkId: string): Project {
  const objects = project.objects.filter((o) => o.symmetry?.linkId !== linkId);
  const { [linkId]: _gone, ...links } = project.symmetryLinks ?? {};
  return { ...project, objects, symmetryLinks: links };
}

/**
 * The joined link after an edit: a deleted member removes the whole joined
 * symmetry; an edited shape generator, edited member attributes or a common
 * move of all members with the axis reach the source, and the link is
 * rebuilt. Throws SymmetryError ("symmetry.missingAxis",
 * "symmetry.joined.wholeOnly", "symmetry.conflict", "symmetry.dissolveFirst",
 * "symmetry.joined.unsupported", or the rebuild's refusals).
 */
export function reconcileJoinedSymmetry(before: Project, after: Project, link: SymmetryLink, axisMoved: boolean): Project {
  const axis = after.symmetryAxes?.[link.axisId];
  if (!axis) throw new SymmetryError('symmetry.missingAxis');
  const linkBefore = before.symmetryLinks?.[link.id];
  if (!linkBefore?.joined) return rebuildJoinedSymmetry(after, link);
  let joined = link.joined!;
  const now = new Map(after.objects.map((o) => [o.id, o]));
  const membersBefore = joinedMembers(before, link.id);
  const genId = joined.source.genId;
  const generatorBefore = genId === undefined ? undefined : before.generators?.[genId];
  const generatorAfter = genId === undefined ? undefined : after.generators?.[genId];
  const shapeEdited = joined.shape !== undefined && generatorAfter?.kind === 'shape' && generatorAfter !== generatorBefore;

  if (link === linkBefore && !shapeEdited && membersBefore.some((o) => !now.has(o.id))) return withoutLink(after, link.id);

  let source = joined.source;
  let shape = joined.shape;
  let sector = joined.sector;
  const edited = membersBefore.filter((o) => now.has(o.id) && now.get(o.id) !== o);
  if (shapeEdited) {
    const generator = generatorAfter as ShapeGenerator;
    const stitch = keepGuide(transformParams(generator.stitch, generator.placement ?? IDENTITY_AFFINE), source.params);
    source = { ...source, path: shapeGeneratorPath(generator), colorId: generator.colorId, params: stitch };
    shape = generator;
  } else if (joined === linkBefore.joined && edited.length > 0) {
    let move: Affine | undefined;
    let taken: ReturnType<typeof attributes> | undefined;
    for (const old of edited) {
      const member = now.get(old.id)!;
      if (!nearlyEqual(old.path, member.path)) {
        const m = similarityBetween(old.path, member.path);
        if (!m || !axisMoved) throw new SymmetryError('symmetry.joined.wholeOnly');
        if (move && !nearlyEqual(move, m)) throw new SymmetryError('symmetry.conflict');
        move = m;
      }
      if (member.groupId !== old.groupId) throw new SymmetryError('symmetry.dissolveFirst');
      const changed = attributes(member);
      if (!nearlyEqual(changed, attributes(old))) {
        if (taken && !nearlyEqual(taken, changed)) throw new SymmetryError('symmetry.conflict');
        taken = changed;
      }
    }
    if (taken) source = { ...source, ...taken };
    if (move) {
      const m = move;
      source = { ...source, path: mapPath(source.path, (p) => applyAffine(m, p)) };
      if (shape) shape = { ...shape, placement: composeAffine(m, shape.placement ?? IDENTITY_AFFINE) };
      sector = movedSector(before.symmetryAxes![link.axisId]!, joined.sector, move, axis);
    }
  }
  if (source.stitchSource || source.params.mode === 'ith' || source.params.mode === 'manual') throw new SymmetryError('symmetry.joined.unsupported');
  let axisCount = joined.axisCount;
  if (axis.count !== axisCount) {
    const points = source.path.subpaths.flatMap((s) => s.anchors.map((a) => a.p));
    const mean = points.reduce((acc, p) => ({ x: acc.x + p.x / points.length, y: acc.y + p.y / points.length }), { x: 0, y: 0 });
    sector = sectorOf(axis, mean);
    axisCount = axis.count;
  }
  let project = after;
  if (shape && source.genId !== undefined) {
    const stitch = keepGuide(transformParams(source.params, invertAffine(shape.placement ?? IDENTITY_AFFINE)), shape.stitch);
    const followed: ShapeGenerator = { ...shape, colorId: source.colorId, stitch };
    if (!nearlyEqual(followed, shape)) shape = followed;
    if (project.generators?.[source.genId] !== shape) project = { ...project, generators: { ...project.generators, [source.genId]: shape as Generator } };
  }
  if (source !== joined.source || shape !== joined.shape || sector !== joined.sector || axisCount !== joined.axisCount) {
    const { shape: _old, ...rest } = joined;
    joined = { ...rest, source, sector, axisCount, ...(shape && { shape }) };
    link = { ...link, joined };
    project = { ...project, symmetryLinks: { ...project.symmetryLinks, [link.id]: link } };
  }
  const nothingChanged = link === linkBefore && before.symmetryAxes?.[link.axisId] === axis && edited.length === 0;
  return nothingChanged ? project : rebuildJoinedSymmetry(project, link);
}

/** The rules of joined symmetry that the store and the commit step call. */
export const joinedSymmetryRules: Partial<DerivedRules> = { createJoinedSymmetry, replaceJoinedSource };
