// In-the-hoop consistency: which motifs each ITH object owns, decided by the
// geometry (a motif group fully inside exactly one ITH outline belongs to
// it), and the issues the editor shows and the stitch computation refuses to
// run against. Flattening, regions, booleans and the ring index come from
// the engine's geometry; this module holds the rules and the caches.
//
// Every result is cached per record identity (paths, objects, object lists),
// so checking an unchanged project again costs nothing.
//
//   const { project: normalised, owners, issues } = checkIth(project);
//   assertIth(project);   // throws the first issue as a CalculationError
import * as geometry from '../../engine/geometry';
import { objectsBounds } from '../hoopFit';
import type { DerivedRules } from '../derivedRules';
import { CalculationError, type Diagnostic } from '../../engine/diagnostics';
import { IdGroups } from '../idGroups';
import { expandIthReferences, pruneDeletedIthReferences, remapIthReferences } from './ithReferences';
import type { DesignObject, Path, Point, Project } from '../model';
import { isGradientPartner, satinOutline } from '../params';
import type { IthParams, SatinParams } from '../model/params';

export type IthIssueKey = 'ith.error.closed' | 'ith.error.overlap' | 'ith.error.motifOutside' | 'ith.error.motifGeometry' | 'ith.error.workflow';

export interface IthIssue extends Diagnostic {
  readonly objectId: string;
  readonly objectName: string;
  readonly stage: 'ith-validation';
  readonly messageKey: IthIssueKey;
}

export interface IthCheck {
  /** The project with its motif steps normalised. */
  readonly project: Project;
  /** Motif object id → the ITH object that owns it. */
  readonly owners: ReadonlyMap<string, string>;
  readonly issues: readonly IthIssue[];
}

export type Containment = 'outside' | 'partial' | 'inside';

const FLATTEN_MM = 0.02;
const AREA_EPSILON = 1e-8;
const NEAR_BOUNDARY = 1e-6;
const PIECE_EPSILON = 1e-10;

/** A path as containment tests see it: its even-odd region, its open lines, its lone points and its box. */
interface Shape {
  readonly polygons: geometry.Polygons;
  readonly rings: Point[][];
  readonly open: Point[][];
  readonly points: Point[];
  readonly box: { minX: number; minY: number; maxX: number; maxY: number } | null;
}

const shapes = new WeakMap<Path, Shape>();

function shapeOf(path: Path): Shape {
  let shape = shapes.get(path);
  if (!shape) {
    const polygons = geometry.pathToRings(path, FLATTEN_MM);
    shape = {
      polygons,
      rings: polygons.flat().map((ring) => ring.slice(0, -1).map(([x, y]) => ({ x, y }))),
      open: geometry
        .flattenSubpaths(path, FLATTEN_MM)
        .filter((s) => !s.closed)
        .map((s) => s.points),
      points: path.subpaths.filter((s) => s.anchors.length === 1).map((s) => s.anchors[0]!.p),
      box: objectsBounds([{ path }]),
    };
    shapes.set(path, shape);
  }
  return shape;
}

const containments = new WeakMap<Path, WeakMap<Path, Containment>>();

/** Whether path A lies outside, partly inside or inside the region of path B; cached per pair of path records. */
export function containment(a: Path, b: Path): Containment {
  const cached = containments.get(a)?.get(b);
  if (cached) return cached;
  const result = computeContainment(shapeOf(a), shapeOf(b));
  let inner = containments.get(a);
  if (!inner) containments.set(a, (inner = new WeakMap()));
  inner.set(b, result);
  return result;
}

function disjointBoxes(a: Shape['box'], b: Shape['box']): boolean {
  if (!a || !b) return true;
  return a.maxX < b.minX - NEAR_BOUNDARY || b.maxX < a.minX - NEAR_BOUNDARY || a.maxY < b.minY - NEAR_BOUNDARY || b.maxY < a.minY - NEAR_BOUNDARY;
}

function computeContainment(a: Shape, b: Shape): Containment {
  if (disjointBoxes(a.box, b.box)) return 'outside';
  let inside = false;
  let outside = false;
  if (a.polygons.length > 0) {
    inside = geometry.ringsArea(geometry.booleanPolygons('intersect', a.polygons, b.polygons)) > AREA_EPSILON;
    outside = geometry.ringsArea(geometry.booleanPolygons('difference', a.polygons, b.polygons)) > AREA_EPSILON;
  }
  if (a.open.length > 0 || a.points.length > 0) {
    const index = new geometry.RingIndex(b.rings);
    try {
      const count = (p: Point) => {
        if (index.contains(p) || index.distance(p) <= NEAR_BOUNDARY) inside = true;
        else outside = true;
      };
      // Each open line is cut where it crosses B's boundary; the midpoint of
      // each piece tells on which side the piece lies.
      for (const line of a.open) {
        for (let i = 0; i + 1 < line.length; i++) {
          const p = line[i]!;
          const q = line[i + 1]!;
          const cuts = index.segmentCuts(p, q);
          for (let k = 0; k + 1 < cuts.length; k++) {
            if (cuts[k + 1]! - cuts[k]! <= PIECE_EPSILON) continue;
            const t = (cuts[k]! + cuts[k + 1]!) / 2;
            count({ x: p.x + (q.x - p.x) * t, y: p.y + (q.y - p.y) * t });
          }
        }
      }
      a.points.forEach(count);
    } finally {
      index.dispose();
    }
  }
  if (inside && !outside) return 'inside';
  return inside && outside ? 'partial' : 'outside';
}

const closedPath = (outlines: readonly Point[][]): Path => ({
  subpaths: outlines.map((ring) => ({ closed: true, anchors: ring.map((p) => ({ p, hIn: null, hOut: null, smooth: false })) })),
});

function computeRegionPath(object: DesignObject): Path {
  if (object.stitchSource) return { subpaths: object.path.subpaths.slice(0, object.stitchSource.frameSubpath) };
  const params = object.params;
  const centerline = params.mode === 'satin' && (params.pathRole === 'centerline' || object.path.subpaths.every((s) => !s.closed));
  if (!centerline) return object.path;
  const { foam: _foam, ...satin } = params as SatinParams;
  const profiled: SatinParams = satin.widthProfile
    ? satin
    : {
        ...satin,
        widthProfile: [
          { position: 0, widthMm: satin.widthMm },
          { position: 1, widthMm: satin.widthMm },
        ],
      };
  const outline = satinOutline(object.path, profiled);
  return outline ? closedPath(outline) : object.path;
}

const regionPaths = new WeakMap<DesignObject, Path>();

/**
 * The path that stands for an object in containment tests: a stitch-font
 * glyph's needle runs without its frame markers, a centreline satin's
 * outline (without foam, a constant width when it has no profile), else the
 * object's path. Cached per object record, so containment stays cached too.
 */
export function motifRegionPath(object: DesignObject): Path {
  let path = regionPaths.get(object);
  if (!path) regionPaths.set(object, (path = computeRegionPath(object)));
  return path;
}

interface Step {
  readonly kind: string;
  readonly objectIds?: readonly string[];
}

const stepsOf = (params: IthParams) => params.steps as readonly Step[];
const motifSteps = (params: IthParams) => stepsOf(params).filter((s) => s.kind === 'motif');

/** The ids in motif steps that name no existing object, each once. */
export function missingMotifIds(params: IthParams, existing: ReadonlySet<string>): string[] {
  return [...new Set(motifSteps(params).flatMap((s) => s.objectIds ?? []))].filter((id) => !existing.has(id));
}

/**
 * Objects that count as one motif: candidates (neither ITH nor "none", no
 * registration mark, no basting frame) joined by a shared group or
 * generator that is not an ITH object's, and gradient partners with their
 * primaries. In order of first appearance.
 */
function motifGroups(project: Project, ith: readonly DesignObject[]): DesignObject[][] {
  const ithGroups = new Set(ith.map((o) => o.groupId).filter((g) => g !== undefined));
  const ithGenerators = new Set(ith.map((o) => o.genId).filter((g) => g !== undefined));
  const candidates = project.objects.filter((o) => o.params.mode !== 'ith' && o.params.mode !== 'none' && !o.registration && !o.bastingFrame);
  const groups = new IdGroups(candidates.map((o) => o.id));
  for (const o of candidates) {
    if (o.groupId !== undefined && !ithGroups.has(o.groupId)) groups.joinByKey(`group\n${o.groupId}`, o.id);
    if (o.genId !== undefined && project.generators?.[o.genId] && !ithGenerators.has(o.genId)) groups.joinByKey(`generator\n${o.genId}`, o.id);
    if (isGradientPartner(o)) groups.join(o.genId, o.id);
  }
  const byId = new Map(candidates.map((o) => [o.id, o]));
  return groups.groups(candidates.map((o) => o.id)).map((ids) => ids.map((id) => byId.get(id)!));
}

const checks = new WeakMap<readonly DesignObject[], { generators: Project['generators']; result: IthCheck }>();
const checksByProject = new WeakMap<Project, IthCheck>();

/** The motif assignment and the issues of a project's ITH objects; cached per object list while the generators stay the same record. */
export function checkIth(project: Project): IthCheck {
  let result = checksByProject.get(project);
  if (result) return result;
  const cached = checks.get(project.objects);
  if (cached && cached.generators === project.generators) {
    const objects = cached.result.project.objects;
    result = { ...cached.result, project: objects === project.objects ? project : { ...project, objects } };
  } else {
    result = computeCheck(project);
    checks.set(project.objects, { generators: project.generators, result });
  }
  // Checking the normalised project again gives the same owners and issues and changes nothing.
  checksByProject.set(project, result);
  checksByProject.set(result.project, result);
  return result;
}

function computeCheck(project: Project): IthCheck {
  const ith = project.objects.filter((o) => o.params.mode === 'ith');
  if (ith.length === 0) return { project, owners: new Map(), issues: [] };
  const issues: IthIssue[] = [];
  const given = new Set<string>();
  const report = (o: DesignObject, messageKey: IthIssueKey) => {
    const key = `${o.id}\n${messageKey}`;
    if (given.has(key)) return;
    given.add(key);
    issues.push({ objectId: o.id, objectName: o.name, stage: 'ith-validation', messageKey });
  };

  const usable = ith.filter((o) => {
    const closed = o.path.subpaths.length > 0 && o.path.subpaths.every((s) => s.closed) && shapeOf(o.path).polygons.length > 0;
    if (!closed && o.visible) report(o, 'ith.error.closed');
    return closed;
  });

  for (let i = 0; i < usable.length; i++) {
    for (let k = i + 1; k < usable.length; k++) {
      const a = usable[i]!;
      const b = usable[k]!;
      if (!a.visible || !b.visible) continue;
      try {
        if (containment(a.path, b.path) !== 'outside') [a, b].forEach((o) => report(o, 'ith.error.overlap'));
      } catch {
        [a, b].forEach((o) => report(o, 'ith.error.closed'));
      }
    }
  }

  const owners = new Map<string, string>();
  // ITH object id → motif step index → the ids assigned to that step.
  const assigned = new Map<string, Map<number, Set<string>>>();
  for (const group of motifGroups(project, ith)) {
    const visible = group.filter((o) => o.visible);
    const tested = visible.length > 0 ? visible : group;
    const containers: DesignObject[] = [];
    for (const holder of usable) {
      try {
        const states = tested.map((m) => containment(motifRegionPath(m), holder.path));
        if (states.every((s) => s === 'inside')) containers.push(holder);
        else if (holder.visible && visible.length > 0 && states.some((s) => s !== 'outside')) visible.forEach((m) => report(m, 'ith.error.motifOutside'));
      } catch {
        if (holder.visible) visible.forEach((m) => report(m, 'ith.error.motifGeometry'));
      }
    }
    const visibleContainers = containers.filter((c) => c.visible);
    const candidates = visibleContainers.length > 0 ? visibleContainers : containers;
    if (candidates.length !== 1) continue;
    const owner = candidates[0]!;
    const steps = stepsOf(owner.params as IthParams);
    const motifIndices = steps.flatMap((s, i) => (s.kind === 'motif' ? [i] : []));
    if (motifIndices.length === 0) {
      if (owner.visible && visible.length > 0) report(owner, 'ith.error.workflow');
      continue;
    }
    const listed = group.map((m) => motifIndices.find((i) => steps[i]!.objectIds?.includes(m.id))).find((i) => i !== undefined);
    const step = listed ?? motifIndices[0]!;
    let byStep = assigned.get(owner.id);
    if (!byStep) assigned.set(owner.id, (byStep = new Map()));
    let ids = byStep.get(step);
    if (!ids) byStep.set(step, (ids = new Set()));
    for (const m of group) {
      ids.add(m.id);
      owners.set(m.id, owner.id);
    }
  }

  const objects = project.objects.map((o) => (o.params.mode === 'ith' ? withAssignedSteps(o, assigned.get(o.id), project.objects) : o));
  const changed = objects.some((o, i) => o !== project.objects[i]);
  return { project: changed ? { ...project, objects } : project, owners, issues };
}

/** The ITH object with each motif step listing exactly the objects assigned to it, in project order; unchanged steps keep their records. */
function withAssignedSteps(object: DesignObject, assigned: Map<number, Set<string>> | undefined, all: readonly DesignObject[]): DesignObject {
  const params = object.params as IthParams;
  const steps = stepsOf(params);
  const next = steps.map((s, i) => {
    if (s.kind !== 'motif') return s;
    const chosen = assigned?.get(i);
    const ids = chosen ? all.filter((o) => chosen.has(o.id)).map((o) => o.id) : [];
    const old = s.objectIds ?? [];
    return ids.length === old.length && ids.every((id, k) => id === old[k]) ? s : { ...s, objectIds: ids };
  });
  return next.every((s, i) => s === steps[i]) ? object : { ...object, params: { ...params, steps: next } };
}

/** Throws the project's first ITH issue as a CalculationError whose message is its key and whose diagnostic is the issue. */
export function assertIth(project: Project): void {
  const [first] = checkIth(project).issues;
  if (first) throw new CalculationError(first.messageKey, first);
}

/** The in-the-hoop rules the commit step and the document operations call. */
export const ithRules: Partial<DerivedRules> = {
  normalizeIth: (project) => checkIth(project).project,
  ithMotifOwners: (project) => checkIth(project).owners,
  pruneDeletedIthReferences,
  remapIthReferences,
  expandIthReferences,
};
