// The project reader's check of the symmetry registry: the stored axes and
// links, and every member of a copies link, which must be exactly its
// source carried by its variant's transform. A file that breaks the
// registry does not open, with the message of the rule it breaks.
import type { Affine, DesignObject, Path, Point, Project, SymmetryAxis, SymmetryLink } from '../model';
import { checkJoinedConsistency, checkJoinedMembers, validateJoinedLink, type JoinedReaders } from './joinedSymmetryRegistry';
import { canBeSymmetrySource, MAX_SYMMETRIC_OBJECTS, symmetryTransforms, transformObject } from './symmetry';

type Json = Record<string, unknown>;
const isRecord = (v: unknown): v is Json => typeof v === 'object' && v !== null && !Array.isArray(v);
const isNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

const MAX_AXES = 256;
const MAX_LINKS = 4096;
const MAX_SOURCES = 10_000;
const GEOMETRY_TOLERANCE = 1e-6;
const RESERVED_IDS: readonly string[] = ['__proto__', 'prototype', 'constructor'];

/** An id the registry may use: 1 to 512 characters, none of the object prototype's names. */
export const isRegistryId = (v: unknown): v is string => typeof v === 'string' && v.length >= 1 && v.length <= 512 && !RESERVED_IDS.includes(v);

function fail(message: string): never {
  throw new Error(message);
}

function usesSymmetry(stored: Json): boolean {
  const objects = Array.isArray(stored.objects) ? stored.objects : [];
  const generators = isRecord(stored.generators) ? Object.values(stored.generators) : [];
  return (
    stored.symmetryAxes !== undefined ||
    stored.symmetryLinks !== undefined ||
    objects.some((o) => isRecord(o) && (o.symmetry !== undefined || o.stitchPlacement !== undefined)) ||
    generators.some((g) => isRecord(g) && g.kind === 'shape' && (g.placement !== undefined || g.pathStart !== undefined || g.pathReversed !== undefined))
  );
}

/** A stored map of registry entries (absent reads as empty), each entry read by `read`. */
function readRegistryMap<T>(stored: unknown, max: number, read: (id: string, entry: unknown) => T): Record<string, T> {
  if (stored === undefined) return {};
  if (!isRecord(stored)) fail('invalid symmetry registry');
  if (Object.keys(stored).length > max) fail('symmetry registry too large');
  const entries: Record<string, T> = {};
  for (const [id, entry] of Object.entries(stored)) entries[id] = read(id, entry);
  return entries;
}

function readAxes(stored: unknown): Record<string, SymmetryAxis> {
  return readRegistryMap(stored, MAX_AXES, (id, a): SymmetryAxis => {
    const center = isRecord(a) ? a.center : undefined;
    const valid =
      isRegistryId(id) &&
      isRecord(a) &&
      a.id === id &&
      typeof a.name === 'string' &&
      isRecord(center) &&
      isNumber(center.x) &&
      isNumber(center.y) &&
      isNumber(a.angleDeg) &&
      Number.isInteger(a.count) &&
      (a.count as number) >= 1 &&
      (a.count as number) <= 12;
    if (!valid) fail('invalid symmetry axis');
    return {
      id,
      name: a.name as string,
      center: { x: center.x as number, y: center.y as number },
      angleDeg: a.angleDeg as number,
      count: a.count as number,
      visible: a.visible !== false,
      locked: a.locked === true,
    };
  });
}

function readLinks(stored: unknown, axes: Record<string, SymmetryAxis>, version: number): Record<string, SymmetryLink> {
  return readRegistryMap(stored, MAX_LINKS, (id, l): SymmetryLink => {
    const sources = isRecord(l) ? l.sourceIds : undefined;
    const valid =
      isRegistryId(id) &&
      isRecord(l) &&
      l.id === id &&
      typeof l.axisId === 'string' &&
      axes[l.axisId] !== undefined &&
      Array.isArray(sources) &&
      sources.length >= 1 &&
      sources.length <= MAX_SOURCES &&
      sources.every((s) => typeof s === 'string');
    if (!valid) fail('invalid symmetry link');
    if (l.joined !== undefined && version < 16) fail('joined symmetry requires project version 16');
    return {
      id,
      axisId: l.axisId as string,
      sourceIds: [...(sources as string[])],
      ...(l.joined !== undefined && { joined: l.joined as SymmetryLink['joined'] }),
    };
  });
}

function checkSources(project: Project, links: Record<string, SymmetryLink>, byId: Map<string, DesignObject>): void {
  const owner = new Map<string, string>();
  for (const link of Object.values(links)) {
    for (const sourceId of link.sourceIds) {
      const taken = owner.get(sourceId);
      if (link.joined) {
        if (taken !== undefined && taken !== link.id) fail('duplicate joined source');
      } else {
        const source = byId.get(sourceId);
        const valid =
          source !== undefined &&
          (taken === undefined || taken === link.id) &&
          isRegistryId(source.id) &&
          (source.genId === undefined || isRegistryId(source.genId)) &&
          canBeSymmetrySource(project, { ...source, symmetry: undefined, locked: false });
        if (!valid) fail('invalid symmetry source');
      }
      owner.set(sourceId, link.id);
    }
  }
}

const near = (a: number, b: number) => Math.abs(a - b) <= GEOMETRY_TOLERANCE;
const nearPoint = (a: Point | null, b: Point | null) => (a === null || b === null ? a === b : near(a.x, b.x) && near(a.y, b.y));

function samePath(a: Path, b: Path): boolean {
  return (
    a.subpaths.length === b.subpaths.length &&
    a.subpaths.every((s, i) => {
      const t = b.subpaths[i]!;
      return (
        s.closed === t.closed &&
        s.anchors.length === t.anchors.length &&
        s.anchors.every((x, k) => {
          const y = t.anchors[k]!;
          return nearPoint(x.p, y.p) && nearPoint(x.hIn, y.hIn) && nearPoint(x.hOut, y.hOut);
        })
      );
    })
  );
}

const sameAffine = (a: Affine | undefined, b: Affine | undefined) => a !== undefined && b !== undefined && a.every((v, i) => near(v, b[i]!));

/** Every member of a copies link: a known source and variant, once each, exactly the source carried by the variant. */
function checkMembers(
  objects: readonly DesignObject[],
  links: Record<string, SymmetryLink>,
  axes: Record<string, SymmetryAxis>,
  byId: Map<string, DesignObject>,
): void {
  const transforms = new Map<string, Affine[]>();
  const seen = new Set<string>();
  for (const object of objects) {
    const ref = object.symmetry;
    if (!ref) continue;
    const link = links[ref.linkId];
    if (link?.joined) continue;
    const axis = link && axes[link.axisId];
    const valid =
      link !== undefined &&
      axis !== undefined &&
      link.sourceIds.includes(ref.sourceId) &&
      Number.isInteger(ref.variant) &&
      ref.variant >= 0 &&
      ref.variant < 2 * axis.count &&
      (ref.variant !== 0 || object.id === ref.sourceId) &&
      object.stitchPlacement !== undefined;
    if (!valid) fail('invalid symmetry occurrence');
    const key = JSON.stringify([ref.linkId, ref.sourceId, ref.variant]);
    if (seen.has(key)) fail('duplicate symmetry occurrence');
    seen.add(key);
    if (ref.variant === 0) continue;
    if (!transforms.has(axis.id)) transforms.set(axis.id, symmetryTransforms(axis));
    const source = byId.get(ref.sourceId)!;
    const expected = transformObject(source, transforms.get(axis.id)![ref.variant]!);
    const consistent =
      samePath(object.path, expected.path) && sameAffine(object.stitchPlacement, expected.stitchPlacement) && object.colorId === source.colorId;
    if (!consistent) fail('inconsistent symmetry geometry');
  }
  for (const link of Object.values(links)) {
    if (link.joined) continue;
    const count = axes[link.axisId]!.count;
    for (const sourceId of link.sourceIds) {
      for (let v = 0; v < 2 * count; v++) {
        if (!seen.has(JSON.stringify([link.id, sourceId, v]))) fail('missing symmetry occurrence');
      }
    }
  }
}

/**
 * The read project with its symmetry registry checked and attached, from the
 * stored project `stored` of a document of `version`. Throws with the broken
 * rule's message ("symmetry requires project version 8", "invalid symmetry
 * link", "inconsistent symmetry geometry", ...).
 */
export function validateSymmetryRegistry(project: Project, stored: Json, version: number, readers: JoinedReaders): Project {
  if (!usesSymmetry(stored)) return project;
  if (version < 8) fail('symmetry requires project version 8');
  const axes = readAxes(stored.symmetryAxes);
  const links = readLinks(stored.symmetryLinks, axes, version);
  const byId = new Map<string, DesignObject>();
  for (const o of project.objects) {
    if (byId.has(o.id)) fail('duplicate object ids');
    byId.set(o.id, o);
  }
  checkSources(project, links, byId);
  for (const link of Object.values(links)) {
    if (link.joined) links[link.id] = validateJoinedLink((stored.symmetryLinks as Json)[link.id] as Json, project, axes[link.axisId]!, version, readers);
  }
  if (project.objects.filter((o) => o.symmetry).length > MAX_SYMMETRIC_OBJECTS) fail('too many symmetry instances');
  checkJoinedMembers(project.objects, links, axes);
  checkMembers(project.objects, links, axes, byId);
  const read = {
    ...project,
    ...(Object.keys(axes).length > 0 && { symmetryAxes: axes }),
    ...(Object.keys(links).length > 0 && { symmetryLinks: links }),
  };
  checkJoinedConsistency(read);
  return read;
}
