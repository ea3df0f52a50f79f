// The project reader's check of joined symmetry: each stored joined link and
// its source, the members that carry it, and finally that the members are
// exactly what a fresh rebuild of the source gives. A stored joined symmetry
// is only readable when its rebuild reproduces it, so the rebuild must give
// the same numbers every time and in every build.
import type { DesignObject, JoinedSymmetry, Path, Project, ShapeGenerator, SymmetryAxis, SymmetryLink } from '../model';
import { isGradientPartner } from '../params';
import type { StitchParams } from '../model/params';
import { joinedMembers, rebuildJoinedSymmetry } from './joinedSymmetry';
import { nearlyEqual } from './symmetryLinks';

type Json = Record<string, unknown>;
const isRecord = (v: unknown): v is Json => typeof v === 'object' && v !== null && !Array.isArray(v);

const MAX_SOURCE_SUBPATHS = 10_000;
const MAX_SOURCE_ANCHORS = 100_000;
const MAX_COMPONENT_IDS = 20_000;
const TOLERANCE = 1e-6;
const SOURCE_MODES: readonly string[] = ['fill', 'satin', 'running', 'quilt', 'applique', 'none'];
const COMPONENT_KEY = /^[0-9.]*#[0-9]+$/;

/** The project reader's own readers, handed in so that the stored source reads as any object does. */
export interface JoinedReaders {
  readObject(value: unknown, place: string): DesignObject;
  readShapeGenerator(value: Json): ShapeGenerator | undefined;
  isRegistryId(value: unknown): value is string;
}

function fail(message: string): never {
  throw new Error(message);
}

/** Ids of objects outside the link: members of the link may carry its source and component ids. */
const usedOutside = (project: Project, linkId: string) => new Set(project.objects.filter((o) => o.symmetry?.linkId !== linkId).map((o) => o.id));

/**
 * The joined record of a stored link, checked against the read project and
 * its axis. Throws with the rule's message ("joined symmetry requires project
 * version 16", "invalid joined symmetry source", "joined component identity
 * collision", ...).
 */
export function validateJoinedLink(stored: Json, project: Project, axis: SymmetryAxis, version: number, readers: JoinedReaders): SymmetryLink {
  if (version < 16) fail('joined symmetry requires project version 16');
  const joined = stored.joined;
  if (!isRecord(joined) || !isRecord(joined.source)) fail('invalid joined symmetry');
  const storedSource = joined.source;
  if (['symmetry', 'stitchSource', 'registration', 'bastingFrame'].some((k) => storedSource[k] !== undefined)) fail('invalid joined symmetry source');
  const path = isRecord(storedSource.path) ? storedSource.path : undefined;
  const subpaths = path?.subpaths;
  if (!Array.isArray(subpaths) || subpaths.length > MAX_SOURCE_SUBPATHS || !subpaths.every((s) => isRecord(s) && Array.isArray(s.anchors)))
    fail('invalid joined path');
  if (subpaths.reduce((n: number, s: Json) => n + (s.anchors as unknown[]).length, 0) > MAX_SOURCE_ANCHORS) fail('joined symmetry source too large');
  const source = readers.readObject(storedSource, 'joined symmetry source');

  const linkId = stored.id;
  const palette = new Set(project.palette.map((e) => e.id));
  const validSource =
    readers.isRegistryId(linkId) &&
    readers.isRegistryId(stored.axisId) &&
    readers.isRegistryId(source.id) &&
    Array.isArray(stored.sourceIds) &&
    stored.sourceIds.length === 1 &&
    stored.sourceIds[0] === source.id &&
    palette.has(source.colorId) &&
    SOURCE_MODES.includes(source.params.mode);
  if (!validSource) fail('invalid joined symmetry source');

  const sector = joined.sector;
  if (!Number.isInteger(sector) || (sector as number) < 0 || (sector as number) >= 2 * axis.count || joined.axisCount !== axis.count) {
    fail('invalid joined symmetry region');
  }
  const outside = usedOutside(project, linkId);
  if (outside.has(source.id)) fail('joined source identity collision');

  const ids = joined.componentIds;
  if (!isRecord(ids)) fail('invalid joined symmetry identity');
  const entries = Object.entries(ids);
  if (entries.length > MAX_COMPONENT_IDS) fail('joined symmetry identities too large');
  for (const [key, id] of entries) {
    if (key.length > 512 || !COMPONENT_KEY.test(key) || !readers.isRegistryId(id)) fail('invalid joined symmetry identity');
    if (outside.has(id)) fail('joined component identity collision');
  }

  let shape: ShapeGenerator | undefined;
  if (joined.shape !== undefined) {
    shape = isRecord(joined.shape) ? readers.readShapeGenerator(joined.shape) : undefined;
    if (!shape) fail('invalid joined shape');
  }
  const named = source.genId === undefined ? undefined : project.generators?.[source.genId];
  if ((shape !== undefined) !== (source.genId !== undefined) || (shape && named?.kind !== 'shape')) fail('invalid joined shape reference');

  const record: JoinedSymmetry = {
    sector: sector as number,
    axisCount: axis.count,
    source,
    ...(shape && { shape }),
    componentIds: Object.fromEntries(entries) as Record<string, string>,
  };
  return { id: linkId, axisId: stored.axisId as string, sourceIds: [source.id], joined: record };
}

/** Every member of a joined link names its source and a non-empty list of distinct variants of the axis, led by its variant. */
export function checkJoinedMembers(
  objects: readonly DesignObject[],
  links: Readonly<Record<string, SymmetryLink>>,
  axes: Readonly<Record<string, SymmetryAxis>>,
): void {
  for (const o of objects) {
    const link = o.symmetry && links[o.symmetry.linkId];
    if (!link?.joined) continue;
    const ref = o.symmetry!;
    const count = axes[link.axisId]!.count;
    const variants = ref.variants ?? [];
    const valid =
      ref.sourceId === link.joined.source.id &&
      variants.length > 0 &&
      new Set(variants).size === variants.length &&
      variants.every((v) => Number.isInteger(v) && v >= 0 && v < 2 * count) &&
      variants[0] === ref.variant &&
      typeof ref.componentKey === 'string' &&
      ref.componentKey.length > 0;
    if (!valid) fail('invalid joined symmetry occurrence');
  }
}

const near = (a: unknown, b: unknown) => nearlyEqual(a, b, TOLERANCE);
const samePath = (a: Path, b: Path) => near(a, b);

/** Gradient partners match their primaries, and the members are exactly a fresh rebuild of each joined link. */
export function checkJoinedConsistency(project: Project): void {
  const byId = new Map(project.objects.map((o) => [o.id, o]));
  for (const link of Object.values(project.symmetryLinks ?? {})) {
    if (!link.joined) continue;
    for (const partner of project.objects.filter((o) => o.symmetry?.linkId === link.id && isGradientPartner(o))) {
      const primary = partner.genId === undefined ? undefined : byId.get(partner.genId);
      const gradient = primary?.params.mode === 'fill' ? primary.params.gradient : undefined;
      const expected: StitchParams | undefined = gradient && primary ? ({ ...primary.params, gradient: { ...gradient, part: 2 } } as StitchParams) : undefined;
      const matches =
        primary !== undefined &&
        expected !== undefined &&
        samePath(partner.path, primary.path) &&
        near(partner.symmetry, primary.symmetry) &&
        partner.colorId === gradient!.colorId &&
        near(partner.params, expected);
      if (!matches) fail('inconsistent joined symmetry gradient');
    }
    let rebuilt: Project;
    try {
      rebuilt = rebuildJoinedSymmetry(project, link);
    } catch {
      fail('inconsistent joined symmetry geometry');
    }
    const stored = joinedMembers(project, link.id);
    const fresh = new Map(joinedMembers(rebuilt, link.id).map((o) => [o.id, o]));
    const consistent =
      stored.length === fresh.size &&
      stored.every((o) => {
        const f = fresh.get(o.id);
        return f !== undefined && samePath(o.path, f.path) && near(o.params, f.params) && near(o.symmetry, f.symmetry) && o.colorId === f.colorId;
      });
    if (!consistent) fail('inconsistent joined symmetry geometry');
  }
}
