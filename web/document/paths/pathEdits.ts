// Outline edits and what follows them: generators and fill guides kept in
// step after an outline is replaced or an object removed, reversing the stitch
// direction, choosing the stitch start, and joining open path ends.
//
//   let next = setOutline(project, id, path);
//   next = pathFollowUps(next, new Set([id]), { dropDerived: true, rederive: true });
//   next = removalFollowUps(next, removedIds);
import { derivedRules } from '../derivedRules';
import { deriveFillGuide, refreshGuideCurves, unbindRemovedGuides } from './fillGuides';
import { followersOf, regenerateFollowers } from '../generators/generators';
import type { Affine, Anchor, DesignObject, Path, Point, Project, ShapeGenerator, SubPath } from '../model';
import type { AppliqueParams, StitchParams } from '../model/params';
import { reverseWidthProfile } from '../params';
import { reverseSubpath } from '../../engine/geometry';
import { flattenPath, mapPoint } from './paths';
import { detachFromGenerator, findObject, mapObjects, objectsById, withGenerator } from '../projectRecords';
import { invertAffine, IDENTITY_AFFINE } from '../affine';

export interface NodeRef {
  readonly id: string;
  readonly sub: number;
  readonly idx: number;
}

export interface PathFollowUpOptions {
  /** Fills bound to the edited objects lose `guideDerived` (the guide was edited by hand). */
  readonly dropDerived?: boolean;
  /** A fill with a derived guide gets its guide derived anew from its new outline. */
  readonly rederive?: boolean;
}

/** After outlines were replaced: followers regenerated, bound fills refreshed, derived guides re-derived. */
export function pathFollowUps(project: Project, ids: ReadonlySet<string>, options: PathFollowUpOptions = {}): Project {
  if (ids.size === 0) return project;
  let out = regenerateFollowers(project, ids);
  out = refreshGuideCurves(out, ids, options.dropDerived === true);
  if (!options.rederive) return out;
  for (const id of ids) {
    const fill = findObject(out, id);
    if (fill?.params.mode !== 'fill' || !fill.params.guideDerived || !fill.params.guidePathId) continue;
    const guideId = fill.params.guidePathId;
    if (!findObject(out, guideId)) continue;
    const derived = deriveFillGuide(flattenPath(fill.path, 0.2));
    if (!derived.ok) continue;
    out = mapObjects(out, (o) => (o.id === guideId ? { ...o, path: derived.path } : o));
    out = refreshGuideCurves(out, new Set([guideId]));
  }
  return out;
}

/** After objects were removed: generators following them are deleted (their objects stay) and fills unbind them as guides. */
export function removalFollowUps(project: Project, removed: ReadonlySet<string>): Project {
  if (removed.size === 0) return project;
  let out = project;
  for (const genId of followersOf(project, removed)) {
    out = withGenerator(out, genId, undefined);
    out = mapObjects(out, (o) => (o.genId === genId ? detachFromGenerator(o) : o));
  }
  return unbindRemovedGuides(out, removed);
}

const mapParams = (o: DesignObject, f: (p: StitchParams) => StitchParams): DesignObject => {
  const params = f(o.params);
  let byMode = o.paramsByMode;
  if (byMode) {
    const entries = Object.entries(byMode).map(([m, p]) => [m, f(p!)] as const);
    if (entries.some(([m, p]) => p !== byMode![m as StitchParams['mode']])) byMode = Object.fromEntries(entries);
  }
  if (params === o.params && byMode === o.paramsByMode) return o;
  return { ...o, params, ...(byMode && { paramsByMode: byMode }) };
};

const hasWidthProfile = (p: StitchParams) => p.mode === 'satin' && (p.widthProfile !== undefined || p.subpathWidthProfiles !== undefined);

const shapeOf = (project: Project, o: DesignObject): ShapeGenerator | undefined => {
  const g = o.genId ? project.generators?.[o.genId] : undefined;
  return g?.kind === 'shape' ? g : undefined;
};

/** The point mapped back through the inverse of a shape's placement. */
function unplaced(placement: unknown, p: Point): Point {
  const m = (placement as Affine | null | undefined) ?? IDENTITY_AFFINE;
  try {
    return mapPoint(invertAffine(m), p);
  } catch {
    return p;
  }
}

/** Reverses the stitch direction of the editable selected objects. */
export function reverseSelection(project: Project, selection: readonly string[]): Project {
  const ids = new Set(selection);
  let out = project;
  const shapes = new Map<string, ShapeGenerator>();
  out = mapObjects(out, (o) => {
    if (!ids.has(o.id) || o.locked) return o;
    const path: Path = { subpaths: o.path.subpaths.map(reverseSubpath) };
    const next = mapParams({ ...o, path, startLocked: true }, (p) => (hasWidthProfile(p) ? reverseWidthProfile(p) : p));
    const shape = shapeOf(project, o);
    if (shape && o.path.subpaths.some((s) => s.anchors.length > 1)) {
      const placement = (shape.placement as Affine | null | undefined) ?? IDENTITY_AFFINE;
      const first = path.subpaths[0]?.anchors[0]?.p;
      shapes.set(o.genId!, {
        ...shape,
        pathReversed: !shape.pathReversed,
        placement,
        pathStart: { sub: 0, near: first ? unplaced(placement, first) : { x: 0, y: 0 } },
      });
    }
    return next;
  });
  for (const [id, g] of shapes) out = withGenerator(out, id, g);
  return out;
}

const rotateSub = (s: SubPath, idx: number): SubPath => ({ closed: s.closed, anchors: [...s.anchors.slice(idx), ...s.anchors.slice(0, idx)] });

/** Makes the anchor the stitch start of its object and locks the start; null when the outline would not change. */
export function setObjectPathStart(project: Project, id: string, sub: number, idx: number): Project | null {
  const o = findObject(project, id);
  const s = o?.path.subpaths[sub];
  if (!o || !s || idx < 0 || idx >= s.anchors.length) return null;
  const last = s.anchors.length - 1;
  let subpaths: SubPath[] | null = null;
  const others = o.path.subpaths.filter((_, i) => i !== sub);
  if (o.params.mode === 'running' && o.params.route === 'redwork') {
    let front: SubPath[];
    if (s.closed) front = [rotateSub(s, idx)];
    else if (idx === 0) front = [s];
    else if (idx === last) front = [reverseSubpath(s)];
    else
      front = [
        { closed: false, anchors: s.anchors.slice(idx) },
        { closed: false, anchors: s.anchors.slice(0, idx + 1) },
      ];
    subpaths = [...front, ...others];
  } else if (s.closed && idx > 0) {
    subpaths = o.path.subpaths.map((x, i) => (i === sub ? rotateSub(x, idx) : x));
  } else if (!s.closed && idx === last && last > 0) {
    subpaths = o.path.subpaths.map((x, i) => (i === sub ? reverseSubpath(x) : x));
  }
  if (!subpaths || subpaths.every((x, i) => x === o.path.subpaths[i])) return null;
  const path: Path = { subpaths };
  const rules = derivedRules();
  let next: DesignObject = { ...o, path, startLocked: true };
  if (o.params.mode === 'ith' || o.paramsByMode?.ith) next = rules.carryIthParams(o, next);
  if (next.params.mode === 'applique' && next.params.coverGaps && s.closed) {
    const n = s.anchors.length;
    const shift = (v: number) => (((v - idx) % n) + n) % n;
    const params: AppliqueParams = {
      ...next.params,
      coverGaps: next.params.coverGaps.map((g) => (g.sub === sub ? { ...g, from: shift(g.from), to: shift(g.to) } : g)),
    };
    next = { ...next, params };
  }
  let out = mapObjects(project, (x) => (x.id === id ? next : x));
  const shape = shapeOf(project, o);
  if (shape) {
    const startSub = o.params.mode === 'running' && o.params.route === 'redwork' ? 0 : sub;
    const first = path.subpaths[startSub]!.anchors[0]!.p;
    out = withGenerator(out, o.genId!, { ...shape, pathStart: { sub: startSub, near: unplaced(shape.placement, first) } });
  }
  return out;
}

/** "id:sub:idx" read from the right, so ids may hold colons; unreadable keys are skipped. */
export function parseNodeKey(keys: readonly string[]): NodeRef[] {
  const out: NodeRef[] = [];
  for (const key of keys) {
    const b = key.lastIndexOf(':');
    const a = b > 0 ? key.lastIndexOf(':', b - 1) : -1;
    if (a <= 0) continue;
    const sub = Number(key.slice(a + 1, b)),
      idx = Number(key.slice(b + 1));
    if (Number.isInteger(sub) && Number.isInteger(idx) && sub >= 0 && idx >= 0) out.push({ id: key.slice(0, a), sub, idx });
  }
  return out;
}

const CONNECTABLE_MODES = new Set(['running', 'satin', 'manual', 'none']);
const samePoint = (a: Point, b: Point) => Math.abs(a.x - b.x) <= 1e-9 && Math.abs(a.y - b.y) <= 1e-9;

type Verdict = 'ok' | 'no' | 'symmetric';

function connectVerdict(byId: Map<string, DesignObject>, selected: ReadonlySet<string>, a: NodeRef, b: NodeRef): Verdict {
  const oa = byId.get(a.id),
    ob = byId.get(b.id);
  const usable = (o: DesignObject | undefined, id: string) =>
    !!o && selected.has(id) && o.visible && !o.locked && !o.registration && !o.bastingFrame && CONNECTABLE_MODES.has(o.params.mode);
  if (!usable(oa, a.id) || !usable(ob, b.id)) return 'no';
  if (oa!.symmetry || ob!.symmetry) return 'symmetric';
  const end = (o: DesignObject, r: NodeRef) => {
    const s = o.path.subpaths[r.sub];
    return !!s && !s.closed && s.anchors.length >= 2 && (r.idx === 0 || r.idx === s.anchors.length - 1);
  };
  if (!end(oa!, a) || !end(ob!, b)) return 'no';
  if (a.id === b.id && a.sub === b.sub) {
    const s = oa!.path.subpaths[a.sub]!;
    if (a.idx === b.idx) return 'no';
    const distinct = s.anchors.length - (samePoint(s.anchors[0]!.p, s.anchors.at(-1)!.p) ? 1 : 0);
    if (distinct < 3) return 'no';
  }
  return 'ok';
}

/** Whether `connectNodes` would join the two ends. */
export function canConnectNodes(objects: readonly DesignObject[], selection: readonly string[], a: NodeRef, b: NodeRef): boolean {
  return connectVerdict(objectsById(objects), new Set(selection), a, b) === 'ok';
}

const corner = (a: Anchor, hIn: Point | null, hOut: Point | null): Anchor => ({ p: a.p, hIn, hOut, smooth: false });

/** Joins two sub-paths at a seam: coinciding anchors merge, others become corners without the seam handles. */
function joinAt(first: readonly Anchor[], second: readonly Anchor[]): Anchor[] {
  const tail = first.at(-1)!,
    head = second[0]!;
  if (samePoint(tail.p, head.p)) return [...first.slice(0, -1), corner(tail, tail.hIn, head.hOut), ...second.slice(1)];
  return [...first.slice(0, -1), corner(tail, tail.hIn, null), corner(head, null, head.hOut), ...second.slice(1)];
}

export type ConnectResult = { project: Project; selection: string[] } | { refused: 'symmetry.dissolveFirst' } | null;

/** Joins two open path ends (closing a sub-path when both are its ends). */
export function connectNodes(project: Project, selection: readonly string[], a: NodeRef, b: NodeRef): ConnectResult {
  const byId = objectsById(project.objects);
  const verdict = connectVerdict(byId, new Set(selection), a, b);
  if (verdict === 'symmetric') return { refused: 'symmetry.dissolveFirst' };
  if (verdict === 'no') return null;
  const oa = byId.get(a.id)!,
    ob = byId.get(b.id)!;
  const sa = oa.path.subpaths[a.sub]!;
  let joined: SubPath;
  if (a.id === b.id && a.sub === b.sub) {
    const anchors = sa.anchors;
    const first = anchors[0]!,
      last = anchors.at(-1)!;
    joined = samePoint(first.p, last.p)
      ? { closed: true, anchors: [corner(first, last.hIn, first.hOut), ...anchors.slice(1, -1)] }
      : { closed: true, anchors: [corner(first, null, first.hOut), ...anchors.slice(1, -1), corner(last, last.hIn, null)] };
  } else {
    const sb = ob.path.subpaths[b.sub]!;
    const aAtEnd = a.idx !== 0;
    const bAtEnd = b.idx !== 0;
    const anchors = aAtEnd ? joinAt(sa.anchors, (bAtEnd ? reverseSubpath(sb) : sb).anchors) : joinAt((bAtEnd ? sb : reverseSubpath(sb)).anchors, sa.anchors);
    joined = { closed: false, anchors };
  }
  const sameObject = a.id === b.id;
  let aSubs = oa.path.subpaths.map((s, i) => (i === a.sub ? joined : s));
  if (sameObject && a.sub !== b.sub) aSubs = aSubs.filter((_, i) => i !== b.sub);
  if (!sameObject) aSubs = [...aSubs, ...ob.path.subpaths.filter((_, i) => i !== b.sub)];
  const nextA = detachFromGenerator({ ...oa, path: { subpaths: aSubs } }, true);
  let out: Project = {
    ...project,
    objects: project.objects.filter((o) => sameObject || o.id !== b.id).map((o) => (o.id === a.id ? nextA : o)),
  };
  if (!sameObject) out = removalFollowUps(out, new Set([b.id]));
  out = pathFollowUps(out, new Set([a.id]), { dropDerived: true });
  return { project: out, selection: [a.id] };
}
