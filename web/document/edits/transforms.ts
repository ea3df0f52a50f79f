// Moving, scaling, rotating and mirroring the selection, with everything that
// depends on the moved objects dragged along: text frames, shape generators,
// radial patterns, path-following generators and fill guides. Also aligning
// and distributing selection units and scaling the whole design.
//
// Every operation answers null when nothing changes, else the new project;
// unchanged objects stay the same records.
//
//   const next = rotateSelection(project, selection, 30, { x: 0, y: 0 });
import { derivedRules } from '../derivedRules';
import { refreshGuideCurves } from '../paths/fillGuides';
import { regenerateGenerator } from '../generators/generators';
import type { Affine, DesignObject, PatternGenerator, Point, Project, ShapeGenerator, TextGenerator } from '../model';
import type { FillParams, StitchParams } from '../model/params';
import { patternPoseFor } from '../generators/patterns';
import { mapFillPoints } from '../symmetry/symmetry';
import { composeAffine, invertAffine, IDENTITY_AFFINE } from '../affine';
import {
  boundsCenter,
  EMPTY_BOUNDS,
  hasBounds,
  isRigid,
  mapPoint,
  mirrors,
  objectBounds,
  pathBounds,
  rotation,
  scaling,
  transformPath,
  translation,
  unionBounds,
  type Bounds,
} from '../paths/paths';
import { detachFromGenerator, findObject, generatorMembers, mapObjects, objectsById, withGenerator } from '../projectRecords';
import { randomUuid } from '../../platform/uuid';

export type SelectionTransform =
  | { readonly kind: 'move'; readonly dx: number; readonly dy: number }
  | { readonly kind: 'scale'; readonly sx: number; readonly sy: number; readonly origin: Point }
  | { readonly kind: 'rotate'; readonly deg: number; readonly pivot: Point }
  | { readonly kind: 'mirror'; readonly axis: 'horizontal' | 'vertical'; readonly center: Point };

export function affineOf(t: SelectionTransform): Affine {
  switch (t.kind) {
    case 'move':
      return translation(t.dx, t.dy);
    case 'scale':
      return scaling(t.sx, t.sy, t.origin);
    case 'rotate':
      return rotation(t.deg, t.pivot);
    case 'mirror':
      return t.axis === 'horizontal' ? scaling(-1, 1, t.center) : scaling(1, -1, t.center);
  }
}

const mod = (v: number, m: number) => ((v % m) + m) % m;
const normalizeDeg = (deg: number) => {
  const d = mod(deg, 360);
  return d < 1e-8 || 360 - d < 1e-8 ? 0 : d;
};

/**
 * Parameters carried through a selection transform: fill guide and
 * angle-line points move with m; a rotation by a turns a quilt angle by +a
 * and a fill angle by -a, a mirror takes either angle to 180 - angle (both
 * mod 180). Unlike a symmetry copy's params (transformParams of
 * symmetry.ts, which take the image angle under m), a fill keeps its
 * guide path id, gradient and pattern angle.
 */
export function transformSelectedParams(p: StitchParams, m: Affine, t: SelectionTransform | null): StitchParams {
  if (p.mode === 'quilt' && t?.kind === 'rotate') return { ...p, angleDeg: mod(p.angleDeg + t.deg, 180) };
  if (p.mode === 'quilt' && t?.kind === 'mirror') return { ...p, angleDeg: mod(180 - p.angleDeg, 180) };
  if (p.mode !== 'fill') return p;
  let f = mapFillPoints(p, m);
  if (t?.kind === 'rotate') f = { ...f, angleDeg: mod(p.angleDeg - t.deg, 180) };
  if (t?.kind === 'mirror') f = { ...f, angleDeg: mod(180 - p.angleDeg, 180) };
  return f;
}

/**
 * The selected object carried through m: outline, fill guides and angle
 * lines in its params and remembered modes, in-the-hoop data, and a rigid
 * stitch placement.
 */
export function transformSelectedObject(o: DesignObject, m: Affine, t: SelectionTransform | null = null): DesignObject {
  let next: DesignObject = { ...o, path: transformPath(o.path, m), params: transformSelectedParams(o.params, m, t) };
  if (o.paramsByMode) {
    next = { ...next, paramsByMode: Object.fromEntries(Object.entries(o.paramsByMode).map(([k, p]) => [k, transformSelectedParams(p!, m, t)])) };
  }
  if (o.stitchPlacement && isRigid(m)) next = { ...next, stitchPlacement: composeAffine(m, o.stitchPlacement) };
  if (t?.kind === 'rotate') next = { ...next, rotationDeg: normalizeDeg((o.rotationDeg ?? 0) + t.deg) };
  if (o.params.mode === 'ith' || o.paramsByMode?.ith) next = derivedRules().carryIthParams(o, next);
  return next;
}

export const moveObject = (o: DesignObject, dx: number, dy: number) => transformSelectedObject(o, translation(dx, dy));

/** The selected objects a transform applies to: unlocked, and for all but moves no registration marks. */
export function transformable(project: Project, selection: readonly string[], t: SelectionTransform['kind']): Set<string> {
  const ids = new Set(selection);
  return new Set(project.objects.filter((o) => ids.has(o.id) && !o.locked && (t === 'move' || !o.registration)).map((o) => o.id));
}

export type FollowUp = 'textFrames' | 'shapes' | 'radials' | 'pathFollowers' | 'guides';
const ALL_FOLLOW_UPS: readonly FollowUp[] = ['textFrames', 'shapes', 'radials', 'pathFollowers', 'guides'];

/** Applies the transform to the objects and runs the follow-ups; null when no object qualified. */
export function applyTransform(
  project: Project,
  ids: ReadonlySet<string>,
  t: SelectionTransform,
  followUps: readonly FollowUp[] = ALL_FOLLOW_UPS,
): Project | null {
  if (ids.size === 0) return null;
  const m = affineOf(t);
  const moved = mapObjects(project, (o) => (ids.has(o.id) ? transformSelectedObject(o, m, t) : o));
  return transformFollowUps(project, moved, ids, t, followUps);
}

/** The follow-ups of a transform of `ids`, in order, each on the result of the previous. */
export function transformFollowUps(
  before: Project,
  after: Project,
  ids: ReadonlySet<string>,
  t: SelectionTransform,
  followUps: readonly FollowUp[] = ALL_FOLLOW_UPS,
): Project {
  const m = affineOf(t);
  let out = after;
  if (followUps.includes('textFrames')) out = followTextFrames(out, ids, t, m);
  if (followUps.includes('shapes')) out = followShapes(out, ids, t, m);
  if (followUps.includes('radials')) out = followRadials(out, ids, m);
  if (followUps.includes('pathFollowers')) out = followPaths(before, out, ids, t, m);
  if (followUps.includes('guides')) out = followGuides(out, ids, t, m);
  return out;
}

function allMembersIn(project: Project, genId: string, ids: ReadonlySet<string>): boolean {
  const members = generatorMembers(project, genId);
  return members.length > 0 && members.every((o) => ids.has(o.id) && !o.locked);
}

function dissolve(project: Project, genId: string): Project {
  return mapObjects(withGenerator(project, genId, undefined), (o) => (o.genId === genId ? detachFromGenerator(o, true) : o));
}

type TextFrame = TextGenerator & { pathId?: string; origin?: Point; heightMm?: number; rotationDeg?: number };

function followTextFrames(project: Project, ids: ReadonlySet<string>, t: SelectionTransform, m: Affine): Project {
  let out = project;
  for (const [id, g] of Object.entries(project.generators ?? {})) {
    const gen = g as TextFrame;
    if (gen.kind !== 'text' || gen.pathId || !allMembersIn(project, id, ids)) continue;
    const origin = gen.origin ?? { x: 0, y: 0 };
    if (t.kind === 'move') out = withGenerator(out, id, { ...gen, origin: mapPoint(m, origin) });
    else if (t.kind === 'rotate')
      out = withGenerator(out, id, { ...gen, origin: mapPoint(m, origin), rotationDeg: normalizeDeg((gen.rotationDeg ?? 0) + t.deg) });
    else if (t.kind === 'scale' && Math.abs(t.sx - t.sy) <= 1e-7 && t.sx > 0) {
      out = withGenerator(out, id, { ...gen, origin: mapPoint(m, origin), heightMm: (gen.heightMm ?? 0) * t.sx });
    } else out = dissolve(out, id);
  }
  return out;
}

interface Box {
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
}

function followShapes(project: Project, ids: ReadonlySet<string>, t: SelectionTransform, m: Affine): Project {
  let out = project;
  const rules = derivedRules();
  for (const [id, g] of Object.entries(project.generators ?? {})) {
    if (g.kind !== 'shape' || !allMembersIn(project, id, ids)) continue;
    const gen = g as ShapeGenerator;
    const first = generatorMembers(out, id)[0]!;
    const placement = gen.placement as Affine | null | undefined;
    const box = gen.box as Box;
    let next: ShapeGenerator | null = null;
    if (placement || first.symmetry || t.kind === 'mirror') {
      next = { ...gen, placement: composeAffine(m, placement ?? IDENTITY_AFFINE) };
    } else if (t.kind === 'move') {
      next = { ...gen, box: { ...box, x: box.x + t.dx, y: box.y + t.dy } };
    } else if (t.kind === 'scale') {
      const rotated = mod(gen.rotationDeg ?? 0, 180) !== 0;
      const uniform = Math.abs(t.sx - t.sy) <= 1e-7;
      if (t.sx > 0 && t.sy > 0 && (uniform || !rotated)) {
        const a = mapPoint(m, { x: box.x, y: box.y });
        next = { ...gen, box: { x: a.x, y: a.y, w: box.w * t.sx, h: box.h * t.sy } };
      }
    } else if (t.kind === 'rotate') {
      const c = mapPoint(m, { x: box.x + box.w / 2, y: box.y + box.h / 2 });
      next = { ...gen, rotationDeg: normalizeDeg((gen.rotationDeg ?? 0) + t.deg), box: { ...box, x: c.x - box.w / 2, y: c.y - box.h / 2 } };
    }
    if (!next) {
      out = dissolve(out, id);
      continue;
    }
    const p = next.placement as Affine | null | undefined;
    let stitch: StitchParams;
    if (p) {
      let mapped = rules.transformParams(first.params, invertAffine(p));
      if (first.params.mode === 'fill' && mapped.mode === 'fill') {
        const { guidePathId: _drop, ...rest } = mapped;
        mapped = first.params.guidePathId ? { ...rest, guidePathId: first.params.guidePathId } : (rest as FillParams);
      }
      stitch = mapped;
    } else stitch = structuredClone(first.params);
    out = withGenerator(out, id, { ...next, stitch });
  }
  return out;
}

/** Scale, perpendicularity and mirroring of m's linear part, probed on the unit vectors. */
function similarity(m: Affine): { scale: number; mirror: boolean } | null {
  const ax = Math.hypot(m[0], m[1]),
    ay = Math.hypot(m[2], m[3]);
  if (ax <= 1e-9 || ay <= 1e-9) return null;
  if (Math.abs(ax - ay) > 1e-7 * Math.max(ax, ay)) return null;
  if (Math.abs(m[0] * m[2] + m[1] * m[3]) > 1e-7 * ax * ay) return null;
  return { scale: ax, mirror: mirrors(m) };
}

function followRadials(project: Project, ids: ReadonlySet<string>, m: Affine): Project {
  let out = project;
  const rules = derivedRules();
  for (const [id, g] of Object.entries(project.generators ?? {})) {
    const gen = g as PatternGenerator;
    if (gen.kind !== 'pattern' || !gen.radial) continue;
    const members = generatorMembers(out, id);
    const touched = members.some((o) => ids.has(o.id) && !o.locked && !o.registration);
    if (!touched) continue;
    const whole = members.every((o) => ids.has(o.id) && !o.locked && !o.registration);
    const sim = similarity(m);
    if (!whole || !sim) {
      out = dissolve(out, id);
      continue;
    }
    const count = gen.parts?.length ?? 1;
    const parts = members
      .slice(0, count)
      .map((o, v) => ({ path: o.path, colorId: o.colorId, params: o.params, ...(gen.parts?.[v]?.shape && { shape: gen.parts[v]!.shape }) }));
    const size = gen.motifSizeMm * sim.scale;
    const next: PatternGenerator = {
      ...gen,
      motif: { subpaths: parts.flatMap((p) => p.path.subpaths) },
      parts,
      colorId: parts[0]!.colorId,
      params: parts[0]!.params,
      motifSizeMm: size,
      radial: {
        pivot: mapPoint(m, gen.radial.pivot),
        baseSizeMm: size,
        direction: sim.mirror ? (-(gen.radial.direction ?? 1) as 1 | -1) : (gen.radial.direction ?? 1),
      },
    };
    const revisions = parts.map((p, v) => {
      const revision = randomUuid();
      rules.storeMotifPart(id, v, p.path, p.params, revision);
      return revision;
    });
    out = withGenerator(out, id, next);
    let n = 0;
    out = mapObjects(out, (o) => {
      if (o.genId !== id) return o;
      const k = n++;
      const pose = patternPoseFor(next, Math.floor(k / count), k % count, o.params, revisions[k % count]!);
      const { patternPose: _old, ...rest } = o;
      return pose ? { ...rest, patternPose: pose } : rest;
    });
  }
  return out;
}

function followPaths(before: Project, project: Project, ids: ReadonlySet<string>, t: SelectionTransform, m: Affine): Project {
  let out = project;
  for (const [id, g] of Object.entries(project.generators ?? {})) {
    const pathId = (g as { pathId?: unknown }).pathId;
    if (typeof pathId !== 'string' || !pathId || (g.kind !== 'text' && g.kind !== 'stitch-text' && g.kind !== 'pattern')) continue;
    const pathObject = findObject(out, pathId);
    if (!pathObject) continue;
    if (ids.has(pathId)) {
      out = regenerateGenerator(out, id);
    } else if (allMembersIn(before, id, ids) && !pathObject.locked) {
      out = mapObjects(out, (o) => (o.id === pathId ? transformSelectedObject(o, m, t) : o));
      out = regenerateGenerator(out, id);
    }
  }
  return out;
}

function followGuides(project: Project, ids: ReadonlySet<string>, t: SelectionTransform, m: Affine): Project {
  const byId = objectsById(project.objects);
  const dragged = new Set<string>();
  for (const id of ids) {
    const o = byId.get(id);
    const guideId = o?.params.mode === 'fill' ? o.params.guidePathId : undefined;
    if (!guideId || ids.has(guideId) || !byId.has(guideId)) continue;
    dragged.add(guideId);
  }
  let out = project;
  if (dragged.size > 0) out = mapObjects(out, (o) => (dragged.has(o.id) ? transformSelectedObject(o, m, t) : o));
  return refreshGuideCurves(out, new Set([...ids, ...dragged]));
}

/** Bounds of objects by id. */
export function boundsOf(project: Project, ids: Iterable<string>): Bounds {
  const byId = objectsById(project.objects);
  let b = EMPTY_BOUNDS;
  for (const id of ids) {
    const o = byId.get(id);
    if (o) b = unionBounds(b, pathBounds(o.path));
  }
  return b;
}

function hoopRect(project: Project): Bounds {
  const w = project.hoop.widthMm / 2,
    h = project.hoop.heightMm / 2;
  return { minX: -w, minY: -h, maxX: w, maxY: h };
}

/** The move (dx, dy) clamped so the objects never leave the neighbourhood of the hoop, the rest of the design and the manual hoops. */
export function clampMoveToArea(project: Project, ids: readonly string[], dx: number, dy: number): { dx: number; dy: number } {
  const set = new Set(ids);
  const s = boundsOf(project, set);
  if (!hasBounds(s)) return { dx, dy };
  let area = unionBounds(hoopRect(project), objectBounds(project.objects.filter((o) => !set.has(o.id))));
  for (const f of project.manualHoops ?? []) area = unionBounds(area, { minX: f.x, minY: f.y, maxX: f.x + f.w, maxY: f.y + f.h });
  const margin = Math.max(project.hoop.widthMm, project.hoop.heightMm);
  const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
  return {
    dx: clamp(dx, area.minX - margin - s.maxX, area.maxX + margin - s.minX),
    dy: clamp(dy, area.minY - margin - s.maxY, area.maxY + margin - s.minY),
  };
}

export function translateSelection(project: Project, selection: readonly string[], dx: number, dy: number): Project | null {
  if (!Number.isFinite(dx) || !Number.isFinite(dy)) return null;
  const ids = transformable(project, selection, 'move');
  const move = clampMoveToArea(project, [...ids], dx, dy);
  if (move.dx === 0 && move.dy === 0) return null;
  return applyTransform(project, ids, { kind: 'move', ...move });
}

export function centerSelection(project: Project, selection: readonly string[]): Project | null {
  const ids = transformable(project, selection, 'move');
  const b = boundsOf(project, ids);
  if (!hasBounds(b)) return null;
  const c = boundsCenter(b);
  if (Math.abs(c.x) <= 1e-6 && Math.abs(c.y) <= 1e-6) return null;
  return applyTransform(project, ids, { kind: 'move', dx: -c.x, dy: -c.y }, ['radials', 'guides']);
}

export function scaleSelection(project: Project, selection: readonly string[], sx: number, sy: number, origin: Point): Project | null {
  if (![sx, sy, origin.x, origin.y].every(Number.isFinite) || (sx === 1 && sy === 1)) return null;
  const ids = transformable(project, selection, 'scale');
  const unit = (v: number) => Math.abs(Math.abs(v) - 1) <= 1e-7;
  if ((!unit(sx) || !unit(sy)) && project.objects.some((o) => ids.has(o.id) && o.stitchSource)) return null;
  return applyTransform(project, ids, { kind: 'scale', sx, sy, origin });
}

export function rotateSelection(project: Project, selection: readonly string[], degrees: number, pivot: Point): Project | null {
  if (![degrees, pivot.x, pivot.y].every(Number.isFinite)) return null;
  const deg = mod(degrees, 360);
  if (deg === 0) return null;
  return applyTransform(project, transformable(project, selection, 'rotate'), { kind: 'rotate', deg, pivot });
}

export function mirrorSelection(project: Project, selection: readonly string[], axis: 'horizontal' | 'vertical'): Project | null {
  const ids = transformable(project, selection, 'mirror');
  const b = boundsOf(project, ids);
  if (!hasBounds(b)) return null;
  return applyTransform(project, ids, { kind: 'mirror', axis, center: boundsCenter(b) });
}

/** Every object scaled about the centre of the whole design; no generator or guide follows. */
export function scaleAll(project: Project, factor: number): Project | null {
  if (!Number.isFinite(factor) || factor <= 0 || factor === 1 || project.objects.some((o) => o.stitchSource)) return null;
  const b = objectBounds(project.objects);
  if (!hasBounds(b)) return null;
  const m = scaling(factor, factor, boundsCenter(b));
  return mapObjects(project, (o) => transformSelectedObject(o, m));
}

export interface SelectionUnit {
  readonly ids: readonly string[];
  readonly bounds: Bounds;
}

/** The editable selected objects grouped by group id (an ungrouped object alone; every object alone unless `wholeGroups`), with their bounds. */
export function selectionUnits(project: Project, selection: readonly string[], wholeGroups = true): SelectionUnit[] {
  const ids = transformable(project, selection, 'move');
  const units = new Map<string, string[]>();
  for (const o of project.objects) {
    if (!ids.has(o.id)) continue;
    const key = o.groupId && wholeGroups ? `g:${o.groupId}` : `o:${o.id}`;
    units.set(key, [...(units.get(key) ?? []), o.id]);
  }
  return [...units.values()].map((unitIds) => ({ ids: unitIds, bounds: boundsOf(project, unitIds) })).filter((u) => hasBounds(u.bounds));
}

/** Moves units by their offsets; a moved fill drags its guide object unless the guide moved itself. */
function moveUnits(project: Project, moves: ReadonlyMap<string, Point>): Project | null {
  if (moves.size === 0) return null;
  const byId = objectsById(project.objects);
  const dragged = new Map<string, Point>();
  for (const [id, d] of moves) {
    const o = byId.get(id);
    const guideId = o?.params.mode === 'fill' ? o.params.guidePathId : undefined;
    if (guideId && !moves.has(guideId) && !dragged.has(guideId) && byId.has(guideId)) dragged.set(guideId, d);
  }
  const out = mapObjects(project, (o) => {
    const d = moves.get(o.id) ?? dragged.get(o.id);
    return d ? transformSelectedObject(o, translation(d.x, d.y)) : o;
  });
  return refreshGuideCurves(out, new Set(dragged.keys()));
}

export type AlignMode = 'left' | 'centerH' | 'right' | 'top' | 'middle' | 'bottom';

/** Aligns the selected units (a group moves as a whole unless `wholeGroups` is false) to an edge or centre of their joint bounds. */
export function alignSelection(project: Project, selection: readonly string[], mode: AlignMode | string, wholeGroups = true): Project | null {
  const units = selectionUnits(project, selection, wholeGroups);
  if (units.length < 2) return null;
  const all = units.reduce((b, u) => unionBounds(b, u.bounds), EMPTY_BOUNDS);
  const tc = boundsCenter(all);
  const moves = new Map<string, Point>();
  for (const u of units) {
    const c = boundsCenter(u.bounds);
    let d: Point;
    if (mode === 'left') d = { x: all.minX - u.bounds.minX, y: 0 };
    else if (mode === 'right') d = { x: all.maxX - u.bounds.maxX, y: 0 };
    else if (mode === 'centerH') d = { x: tc.x - c.x, y: 0 };
    else if (mode === 'top') d = { x: 0, y: all.minY - u.bounds.minY };
    else if (mode === 'bottom') d = { x: 0, y: all.maxY - u.bounds.maxY };
    else d = { x: 0, y: tc.y - c.y };
    if (Math.abs(d.x) < 1e-9 && Math.abs(d.y) < 1e-9) continue;
    for (const id of u.ids) moves.set(id, d);
  }
  return moveUnits(project, moves);
}

export function distributeSelection(
  project: Project,
  selection: readonly string[],
  axis: 'h' | 'v' | string,
  mode: 'center' | 'gaps' | string = 'center',
): Project | null {
  const units = selectionUnits(project, selection);
  if (units.length < 3) return null;
  const h = axis === 'h';
  const lo = (b: Bounds) => (h ? b.minX : b.minY);
  const hi = (b: Bounds) => (h ? b.maxX : b.maxY);
  const mid = (b: Bounds) => (lo(b) + hi(b)) / 2;
  const sorted = [...units].sort((a, b) => mid(a.bounds) - mid(b.bounds));
  const first = sorted[0]!,
    last = sorted.at(-1)!;
  const moves = new Map<string, Point>();
  const shift = (u: SelectionUnit, by: number) => {
    if (Math.abs(by) < 1e-9) return;
    for (const id of u.ids) moves.set(id, h ? { x: by, y: 0 } : { x: 0, y: by });
  };
  if (mode === 'gaps') {
    const sizes = sorted.reduce((n, u) => n + hi(u.bounds) - lo(u.bounds), 0);
    const gap = (hi(last.bounds) - lo(first.bounds) - sizes) / (sorted.length - 1);
    let at = lo(first.bounds);
    sorted.forEach((u, i) => {
      if (i > 0 && i < sorted.length - 1) shift(u, at - lo(u.bounds));
      at += hi(u.bounds) - lo(u.bounds) + gap;
    });
  } else {
    const a = mid(first.bounds),
      step = (mid(last.bounds) - a) / (sorted.length - 1);
    sorted.forEach((u, i) => {
      if (i > 0 && i < sorted.length - 1) shift(u, a + i * step - mid(u.bounds));
    });
  }
  return moveUnits(project, moves);
}
