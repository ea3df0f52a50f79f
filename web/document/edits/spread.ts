// Spreading: pushing units of objects that belong together (groups,
// generators with their paths, gradient pairs, fills with their guides,
// symmetric sets) away from their common centre by a percentage, never
// further than a move of each unit alone would be allowed.
//
//   const plan = spreadPlan(project, selection);
//   const { deltas } = spreadOffsets(plan, 40);      // the tool's preview
//   const next = spreadObjects(project, selection, 40);
import type { Affine, DesignObject, PatternGenerator, Point, Project, ShapeGenerator } from '../model';
import { composeAffine, IDENTITY_AFFINE } from '../affine';
import { derivedRules } from '../derivedRules';
import { IdGroups } from '../idGroups';
import { boundsCenter, EMPTY_BOUNDS, hasBounds, transformPath, translation, unionBounds, type Bounds } from '../paths/paths';
import { mapObjects, withGenerator } from '../projectRecords';
import { boundsOf, clampMoveToArea, transformSelectedObject, transformSelectedParams } from './transforms';

export interface SpreadUnit {
  readonly ids: readonly string[];
  readonly axisIds: readonly string[];
  readonly bounds: Bounds;
  readonly name: string;
}

export interface SpreadPlan {
  readonly units: readonly SpreadUnit[];
  readonly skipped: readonly SpreadUnit[];
  readonly center: Point;
  readonly maxPercent: number;
}

const MAX_PERCENT = 500;

/** Joins objects that must move together, by union-find over their ids. */
function unitsOf(project: Project): string[][] {
  const objects = project.objects.filter((o) => !o.registration && !o.bastingFrame);
  const groups = new IdGroups(objects.map((o) => o.id));
  const links = project.symmetryLinks ?? {};
  for (const [motif, owner] of derivedRules().ithMotifOwners(project)) groups.join(motif, owner);
  for (const o of objects) {
    if (o.groupId) groups.joinByKey(`g:${o.groupId}`, o.id);
    if (o.genId) {
      groups.joinByKey(`gen:${o.genId}`, o.id);
      groups.join(o.id, o.genId);
      const pathId = (project.generators?.[o.genId] as { pathId?: unknown } | undefined)?.pathId;
      if (typeof pathId === 'string') groups.join(o.id, pathId);
    }
    if (o.params.mode === 'fill') groups.join(o.id, o.params.guidePathId);
    const axis = o.symmetry && links[o.symmetry.linkId]?.axisId;
    if (axis) groups.joinByKey(`axis:${axis}`, o.id);
  }
  return groups.groups(objects.map((o) => o.id));
}

export function spreadPlan(project: Project, selection: readonly string[]): SpreadPlan {
  const selected = new Set(selection);
  const byId = new Map(project.objects.map((o) => [o.id, o]));
  const links = project.symmetryLinks ?? {};
  const units: SpreadUnit[] = [];
  const skipped: SpreadUnit[] = [];
  for (const ids of unitsOf(project)) {
    const members = ids.map((id) => byId.get(id)!);
    const takesPart = selected.size > 0 ? members.some((o) => selected.has(o.id)) : members.some((o) => o.visible);
    const bounds = boundsOf(project, ids);
    if (!takesPart || !hasBounds(bounds)) continue;
    const axisIds = [...new Set(members.map((o) => o.symmetry && links[o.symmetry.linkId]?.axisId).filter((a): a is string => !!a))];
    const unit = { ids, axisIds, bounds, name: members[0]!.name };
    if (members.some((o) => o.locked) || axisIds.some((a) => project.symmetryAxes?.[a]?.locked)) skipped.push(unit);
    else units.push(unit);
  }
  const all = units.reduce((b, u) => unionBounds(b, u.bounds), EMPTY_BOUNDS);
  const center = hasBounds(all) ? boundsCenter(all) : { x: 0, y: 0 };
  let limit = MAX_PERCENT;
  for (const u of units) {
    const c = boundsCenter(u.bounds);
    const far = clampMoveToArea(project, u.ids, 1e12, 1e12);
    const near = clampMoveToArea(project, u.ids, -1e12, -1e12);
    for (const [d, hi, lo] of [
      [c.x - center.x, far.dx, near.dx],
      [c.y - center.y, far.dy, near.dy],
    ] as const) {
      if (Math.abs(d) <= 1e-12) continue;
      limit = Math.min(limit, ((d > 0 ? hi : lo) * 100) / d);
    }
  }
  return { units, skipped, center, maxPercent: Math.min(MAX_PERCENT, Math.max(0, Math.floor(limit + 1e-8))) };
}

export function spreadOffsets(plan: SpreadPlan, percent: number): { percent: number; deltas: Map<string, Point>; axes: Map<string, Point> } {
  const p = Math.min(plan.maxPercent, Math.max(0, Math.round(Number.isFinite(percent) ? percent : 0)));
  const deltas = new Map<string, Point>();
  const axes = new Map<string, Point>();
  if (plan.units.length < 2) return { percent: p, deltas, axes };
  for (const u of plan.units) {
    const c = boundsCenter(u.bounds);
    const d = { x: ((c.x - plan.center.x) * p) / 100, y: ((c.y - plan.center.y) * p) / 100 };
    if (Math.abs(d.x) < 1e-10 && Math.abs(d.y) < 1e-10) continue;
    for (const id of u.ids) deltas.set(id, d);
    for (const a of u.axisIds) axes.set(a, d);
  }
  return { percent: p, deltas, axes };
}

function movedPose(o: DesignObject, d: Point): DesignObject {
  const moved = transformSelectedObject(o, translation(d.x, d.y));
  return o.patternPose ? { ...moved, patternPose: { ...o.patternPose, x: o.patternPose.x + d.x, y: o.patternPose.y + d.y } } : moved;
}

/** Moves each generator of the moved objects once, by its objects' offset. */
function followGenerators(project: Project, deltas: ReadonlyMap<string, Point>): Project {
  let out = project;
  const done = new Set<string>();
  for (const o of project.objects) {
    const d = deltas.get(o.id);
    const gen = o.genId ? project.generators?.[o.genId] : undefined;
    if (!d || !gen || done.has(o.genId!)) continue;
    done.add(o.genId!);
    const shift = (p: Point | undefined) => p && { x: p.x + d.x, y: p.y + d.y };
    const m = translation(d.x, d.y);
    if (gen.kind === 'text' || gen.kind === 'stitch-text') {
      const g = gen as { origin?: Point; pathAnchor?: Point };
      out = withGenerator(out, o.genId!, { ...gen, ...(g.origin && { origin: shift(g.origin) }), ...(g.pathAnchor && { pathAnchor: shift(g.pathAnchor) }) });
    } else if (gen.kind === 'shape') {
      const s = gen as ShapeGenerator;
      out = withGenerator(out, o.genId!, { ...s, placement: composeAffine(m, (s.placement as Affine | null | undefined) ?? IDENTITY_AFFINE) });
    } else if ((gen as PatternGenerator).radial) {
      const r = gen as PatternGenerator;
      out = withGenerator(out, o.genId!, {
        ...r,
        radial: { ...r.radial!, pivot: shift(r.radial!.pivot)! },
        motif: transformPath(r.motif, m),
        params: transformSelectedParams(r.params, m, null),
        ...(r.parts && {
          parts: r.parts.map((part) => ({ ...part, path: transformPath(part.path, m), params: transformSelectedParams(part.params, m, null) })),
        }),
      });
    }
  }
  return out;
}

export function spreadObjects(project: Project, selection: readonly string[], percent: number): Project | null {
  if (!Number.isFinite(percent)) return null;
  const { deltas, axes } = spreadOffsets(spreadPlan(project, selection), percent);
  if (deltas.size === 0) return null;
  let out = mapObjects(project, (o) => (deltas.has(o.id) ? movedPose(o, deltas.get(o.id)!) : o));
  out = followGenerators(out, deltas);
  if (axes.size > 0 && out.symmetryAxes) {
    const moved = Object.fromEntries(
      Object.entries(out.symmetryAxes).map(([id, a]) => {
        const d = axes.get(id);
        return [id, d ? { ...a, center: { x: a.center.x + d.x, y: a.center.y + d.y } } : a];
      }),
    );
    out = { ...out, symmetryAxes: moved };
  }
  return out;
}
