// Object-level path operations that replace, split or merge design objects:
// the four boolean combinations, knock-out of overlaps, the knife (one stroke
// splits one object), the knife path (a path object cuts everything it
// crosses), splitting separate areas into a group, removing holes, smoothing
// outlines and the appliqué patch from a contour. Each is a pure function of
// the objects and its input and answers an outcome with, when something
// changes, an edit set for the store's `applyObjectEdits`; the polygon work is
// the engine's. Degenerate geometry answers "empty" or "noChange", never a
// partial edit.
//
//   const out = combine(project.objects, selection, 'difference');
//   if (out.status === 'ok') store.applyObjectEdits(out.edits);
import {
  booleanPaths,
  cubicBezier,
  flattenSubpath,
  flattenSubpaths,
  knockoutPaths,
  pathToRings,
  ringsArea,
  removeHoles as engineRemoveHoles,
  smoothOutline,
  splitIntoParts,
  splitPathByLine,
  type BooleanOp,
  type Cubic,
} from '../engine/geometry';
import type { ObjectEditSet } from './edits/editSets';
import type { Anchor, DesignObject, Path, Point, SubPath } from './model';
import type { AppliqueParams, StitchParams } from './model/params';
import { isGradientPartner, isGradientPrimary } from './params';
import { hasBounds, pathBounds, type Bounds } from './paths/paths';
import { deepCopy } from './projectRecords';
import { randomUuid } from '../platform/uuid';

export type BooleanStatus = 'ok' | 'needTwo' | 'openPath' | 'empty' | 'noChange';

export interface BooleanOutcome {
  readonly status: BooleanStatus;
  readonly edits?: ObjectEditSet;
  /** Knock-out: updated plus removed; split into parts: pieces; remove holes: removed sub-paths; smoothing: updated objects. */
  readonly count?: number;
}

export interface KnifePathOutcome {
  readonly cutCount: number;
  readonly edits: ObjectEditSet | null;
}

/** Slivers smaller than this are no area. */
const MIN_AREA_MM2 = 0.05;
const NO_CHANGE: BooleanOutcome = Object.freeze({ status: 'noChange' });

/** A new object from a template: its colour, a copy of its params and its group; nothing else. */
export function fromTemplate(template: DesignObject, path: Path, name = template.name): DesignObject {
  return {
    id: randomUuid(),
    name,
    colorId: template.colorId,
    path,
    params: deepCopy(template.params),
    visible: true,
    locked: false,
    ...(template.groupId !== undefined && { groupId: template.groupId }),
  };
}

const hasOpen = (p: Path) => p.subpaths.some((s) => !s.closed);
const onlyOpen = (p: Path) => p.subpaths.length > 0 && p.subpaths.every((s) => !s.closed);
const areaOf = (p: Path | null) => (p ? ringsArea(pathToRings(p)) : 0);
const overlaps = (a: Bounds, b: Bounds) => hasBounds(a) && hasBounds(b) && a.minX <= b.maxX && a.maxX >= b.minX && a.minY <= b.maxY && a.maxY >= b.minY;
const selectedInOrder = (objects: readonly DesignObject[], ids: readonly string[]) => {
  const set = new Set(ids);
  return objects.filter((o) => set.has(o.id));
};

/** The object replaced by its pieces (named "name 1", "name 2" …, in its place), or updated when one piece differs. */
function replaceWithPieces(o: DesignObject, pieces: readonly Path[]): { edits: ObjectEditSet; added: DesignObject[] } | null {
  if (pieces.length === 0 || (pieces.length === 1 && pieces[0] === o.path)) return null;
  if (pieces.length === 1) return { edits: { update: [{ id: o.id, path: pieces[0]! }], select: [o.id] }, added: [] };
  const added = pieces.map((p, i) => fromTemplate(o, p, `${o.name} ${i + 1}`));
  return { edits: { remove: [o.id], add: added, addSlot: Object.fromEntries(added.map((a) => [a.id, o.id])) }, added };
}

// ---------------------------------------------------------------- combine

/** Union, intersection, xor ("exclude") or the first minus the others, of the selected objects in list order. */
export function combine(objects: readonly DesignObject[], selection: readonly string[], op: BooleanOp): BooleanOutcome {
  const list = selectedInOrder(objects, selection);
  if (list.length < 2) return { status: 'needTwo' };
  if (op === 'union' && list.some((o) => hasOpen(o.path))) return { status: 'openPath' };
  const path = booleanPaths(
    op,
    list.map((o) => o.path),
    { smooth: true },
  );
  if (!path || path.subpaths.length === 0) return { status: 'empty' };
  const merged = fromTemplate(list[0]!, path);
  return { status: 'ok', edits: { remove: list.map((o) => o.id), add: [merged], addSlot: { [merged.id]: list[0]!.id }, select: [merged.id] } };
}

// ---------------------------------------------------------------- knock out

/** The selection when it holds two or more objects; one selected group member brings its whole group. */
export function knockoutTargets(objects: readonly DesignObject[], selection: readonly string[]): string[] {
  if (selection.length >= 2) return selectedInOrder(objects, selection).map((o) => o.id);
  const one = objects.find((o) => o.id === selection[0]);
  return one?.groupId ? objects.filter((o) => o.groupId === one.groupId).map((o) => o.id) : [];
}

/**
 * Each target loses what the targets after it (stitched on top) cover. Lines
 * made only of open sub-paths are left out, neither cut nor cutting, so that
 * no running-stitch line is lost.
 */
export function knockOut(objects: readonly DesignObject[], targetIds: readonly string[]): BooleanOutcome {
  const targets = selectedInOrder(objects, targetIds);
  if (targets.length < 2) return { status: 'needTwo' };
  const regions = targets.filter((o) => !onlyOpen(o.path));
  if (regions.length < 2) return NO_CHANGE;
  const after = knockoutPaths(regions.map((o) => o.path));
  const update: { id: string; path: Path }[] = [];
  const remove: string[] = [];
  regions.forEach((o, i) => {
    const p = after[i];
    if (p === null) remove.push(o.id);
    else if (p !== o.path) update.push({ id: o.id, path: p! });
  });
  if (update.length === 0 && remove.length === 0) return NO_CHANGE;
  const removed = new Set(remove);
  return { status: 'ok', count: update.length + remove.length, edits: { update, remove, select: targets.map((o) => o.id).filter((id) => !removed.has(id)) } };
}

// ---------------------------------------------------------------- knife

/** The stroke without points closer than 1e-6 mm to the previous. */
function cleanStroke(stroke: readonly Point[]): Point[] {
  const out: Point[] = [];
  for (const p of stroke) {
    const last = out[out.length - 1];
    if (!last || Math.hypot(p.x - last.x, p.y - last.y) >= 1e-6) out.push(p);
  }
  return out;
}

/** One knife stroke through one object: its pieces, or noChange. */
export function knifeSplit(object: DesignObject, stroke: readonly Point[]): BooleanOutcome {
  const line = cleanStroke(stroke);
  if (line.length < 2) return NO_CHANGE;
  const pieces = splitPathByLine(object.path, line);
  const replaced = replaceWithPieces(object, pieces);
  return replaced ? { status: 'ok', edits: replaced.edits } : NO_CHANGE;
}

function boundsOfPoints(points: readonly Point[]): Bounds {
  const xs = points.map((p) => p.x),
    ys = points.map((p) => p.y);
  return { minX: Math.min(...xs), minY: Math.min(...ys), maxX: Math.max(...xs), maxY: Math.max(...ys) };
}

/**
 * A knife stroke over the design: it is offered to every visible, unlocked
 * object whose bounds meet the stroke's, and only one cut applies, that of
 * the topmost selected object it divides, else the topmost one.
 */
export function knifeCut(objects: readonly DesignObject[], selection: readonly string[], stroke: readonly Point[]): BooleanOutcome & { objectId?: string } {
  const line = cleanStroke(stroke);
  if (line.length < 2) return NO_CHANGE;
  const box = boundsOfPoints(line);
  const selected = new Set(selection);
  const candidates = objects.filter((o) => o.visible && !o.locked && overlaps(pathBounds(o.path), box));
  const order = [...candidates.filter((o) => selected.has(o.id)).reverse(), ...candidates.filter((o) => !selected.has(o.id)).reverse()];
  for (const o of order) {
    const out = knifeSplit(o, line);
    if (out.status === 'ok') return { ...out, objectId: o.id };
  }
  return NO_CHANGE;
}

// ---------------------------------------------------------------- knife path

/** Distance below which clipped points merge, and the slack of the box test. */
const CLIP_EPSILON = 1e-9;
/** Chord tolerance at which a path is flattened before it is clipped. */
const CLIP_FLATTEN_MM = 0.1;

/**
 * The polyline's stretches inside the box (Liang-Barsky per segment):
 * consecutive inside pieces joined, points within 1e-9 of the previous one
 * dropped, stretches of fewer than 2 points dropped.
 */
export function clipPolyline(points: readonly Point[], b: Bounds): Point[][] {
  const runs: Point[][] = [];
  let run: Point[] = [];
  const flush = () => {
    if (run.length >= 2) runs.push(run);
    run = [];
  };
  const append = (p: Point) => {
    const last = run[run.length - 1];
    if (!last || Math.hypot(last.x - p.x, last.y - p.y) > CLIP_EPSILON) run.push(p);
  };
  for (let i = 1; i < points.length; i++) {
    const a = points[i - 1]!,
      c = points[i]!;
    const dx = c.x - a.x,
      dy = c.y - a.y;
    let t0 = 0,
      t1 = 1;
    const edges: [number, number][] = [
      [-dx, a.x - b.minX],
      [dx, b.maxX - a.x],
      [-dy, a.y - b.minY],
      [dy, b.maxY - a.y],
    ];
    let inside = true;
    for (const [p, q] of edges) {
      if (p === 0) {
        if (q < -CLIP_EPSILON) inside = false;
      } else {
        const r = q / p;
        if (p < 0) t0 = Math.max(t0, r);
        else t1 = Math.min(t1, r);
      }
    }
    if (!inside || t0 > t1) {
      flush();
      continue;
    }
    const from = { x: a.x + t0 * dx, y: a.y + t0 * dy },
      to = { x: a.x + t1 * dx, y: a.y + t1 * dy };
    const last = run[run.length - 1];
    if (last && Math.hypot(last.x - from.x, last.y - from.y) > CLIP_EPSILON) flush();
    append(from);
    append(to);
    if (t1 < 1) flush();
  }
  flush();
  return runs;
}

/**
 * The path flattened at 0.1 mm and clipped to the box: open sub-paths of
 * corner anchors, closed sub-paths opened at their first point.
 */
export function clipPath(path: Path, b: Bounds): Path {
  const subpaths = flattenSubpaths(path, CLIP_FLATTEN_MM).flatMap(({ points, closed }) => {
    const line = closed && points[0] ? [...points, points[0]] : points;
    return clipPolyline(line, b).map((stretch): SubPath => ({ closed: false, anchors: stretch.map((p) => ({ p, hIn: null, hOut: null, smooth: false })) }));
  });
  return { subpaths };
}

/** A region candidate cut by the cutter's lines, then divided by its regions, then into separate areas. */
function cutRegion(piecePath: Path, lines: readonly Point[][], regions: Path | null, cutter: Path): Path[] {
  let pieces = [piecePath];
  for (const line of lines) {
    pieces = pieces.flatMap((piece) => {
      const b = pathBounds(piece);
      const grow = Math.max(2, 0.05 * Math.max(b.maxX - b.minX, b.maxY - b.minY));
      let parts = [piece];
      for (const stretch of clipPolyline(line, { minX: b.minX - grow, minY: b.minY - grow, maxX: b.maxX + grow, maxY: b.maxY + grow })) {
        parts = parts.flatMap((p) => splitPathByLine(p, stretch, cutter));
      }
      return parts;
    });
  }
  if (regions) {
    pieces = pieces.flatMap((piece) => {
      const preserve = [piece, cutter];
      const inside = booleanPaths('intersect', [piece, regions], { smooth: true, preserve });
      const outside = booleanPaths('difference', [piece, regions], { smooth: true, preserve });
      return areaOf(inside) >= MIN_AREA_MM2 && areaOf(outside) >= MIN_AREA_MM2 ? [inside!, outside!] : [piece];
    });
  }
  const split = pieces.flatMap((p) => splitIntoParts(p));
  return split.length === 1 && pieces.length === 1 && split[0] === pieces[0] ? pieces : split;
}

const segmentOf = (a: Anchor, b: Anchor): Cubic | null => (a.hOut || b.hIn ? { p0: a.p, p1: a.hOut ?? a.p, p2: b.hIn ?? b.p, p3: b.p } : null);

/** Parameters in (0, 1) where segment p-q crosses segment a-b. */
function crossing(p: Point, q: Point, a: Point, b: Point): number | null {
  const r = { x: q.x - p.x, y: q.y - p.y },
    s = { x: b.x - a.x, y: b.y - a.y };
  const den = r.x * s.y - r.y * s.x;
  if (Math.abs(den) < 1e-15) return null;
  const t = ((a.x - p.x) * s.y - (a.y - p.y) * s.x) / den;
  const u = ((a.x - p.x) * r.y - (a.y - p.y) * r.x) / den;
  return t >= 0 && t <= 1 && u >= 0 && u <= 1 ? t : null;
}

/** Crossing parameters of one segment with the cutter's outline: exact on straight segments, sampled on curves. */
function segmentCrossings(a: Anchor, b: Anchor, outline: readonly Point[][]): number[] {
  const curve = segmentOf(a, b);
  const ts: number[] = [];
  const hit = (p: Point, q: Point, t0: number, dt: number) => {
    for (const ring of outline)
      for (let k = 1; k < ring.length; k++) {
        const t = crossing(p, q, ring[k - 1]!, ring[k]!);
        if (t !== null) ts.push(t0 + t * dt);
      }
  };
  if (!curve) hit(a.p, b.p, 0, 1);
  else {
    const poly =
      Math.hypot(curve.p1.x - curve.p0.x, curve.p1.y - curve.p0.y) +
      Math.hypot(curve.p2.x - curve.p1.x, curve.p2.y - curve.p1.y) +
      Math.hypot(curve.p3.x - curve.p2.x, curve.p3.y - curve.p2.y);
    const n = Math.max(16, Math.min(400, Math.ceil(poly / 0.05)));
    for (let i = 0; i < n; i++) hit(cubicBezier.at(curve, i / n), cubicBezier.at(curve, (i + 1) / n), i / n, 1 / n);
  }
  const kept: number[] = [];
  for (const t of ts.filter((t) => t > 1e-6 && t < 1 - 1e-6).sort((x, y) => x - y)) if (kept.length === 0 || t - kept[kept.length - 1]! >= 1e-4) kept.push(t);
  return kept;
}

/** An open sub-path cut at every crossing with the outline, curves split exactly; null when it is not crossed. */
function cutLine(sub: SubPath, outline: readonly Point[][]): SubPath[] | null {
  const pieces: Anchor[][] = [];
  let current: Anchor[] = [sub.anchors[0]!];
  let cut = false;
  for (let i = 1; i < sub.anchors.length; i++) {
    let from = current.pop()!;
    let to = sub.anchors[i]!;
    const ts = segmentCrossings(from, to, outline);
    const curve = segmentOf(from, to);
    let done = 0;
    for (const t of ts) {
      cut = true;
      const local = (t - done) / (1 - done);
      done = t;
      if (curve) {
        const c: Cubic = { p0: from.p, p1: from.hOut ?? from.p, p2: to.hIn ?? to.p, p3: to.p };
        const [left, right] = cubicBezier.split(c, local);
        current.push({ ...from, hOut: left.p1 }, { p: left.p3, hIn: left.p2, hOut: null, smooth: false });
        pieces.push(current);
        from = { p: right.p0, hIn: null, hOut: right.p1, smooth: false };
        to = { ...to, hIn: right.p2 };
      } else {
        const m = { x: from.p.x + (to.p.x - from.p.x) * local, y: from.p.y + (to.p.y - from.p.y) * local };
        current.push(from, { p: m, hIn: null, hOut: null, smooth: false });
        pieces.push(current);
        from = { p: m, hIn: null, hOut: null, smooth: false };
      }
      current = [];
    }
    current.push(from, to);
  }
  pieces.push(current);
  if (!cut) return null;
  return pieces
    .filter((a) => a.length >= 2)
    .map((anchors) => ({ anchors: [{ ...anchors[0]!, hIn: null }, ...anchors.slice(1, -1), { ...anchors[anchors.length - 1]!, hOut: null }], closed: false }));
}

/** Every object the cutter's path crosses, cut by its lines and regions; lines are cut at the crossings. */
export function knifePathCut(objects: readonly DesignObject[], cutterId: string): KnifePathOutcome {
  const cutter = objects.find((o) => o.id === cutterId);
  if (!cutter) return { cutCount: 0, edits: null };
  const regionSubs = cutter.path.subpaths.filter((s) => s.closed && s.anchors.length >= 3);
  const lineSubs = cutter.path.subpaths.filter((s) => !s.closed && s.anchors.length >= 2);
  if (regionSubs.length === 0 && lineSubs.length === 0) return { cutCount: 0, edits: null };
  const lines = lineSubs.map((s) => flattenSubpath(s, 0.1));
  const regions = regionSubs.length ? { subpaths: regionSubs } : null;
  const outline = cutter.path.subpaths
    .filter((s) => s.anchors.length >= 2)
    .map((s) => {
      const pts = flattenSubpath(s, 0.1);
      return s.closed ? [...pts, pts[0]!] : pts;
    });
  const box = pathBounds(cutter.path);
  const update: { id: string; path: Path }[] = [];
  const remove: string[] = [];
  const add: DesignObject[] = [];
  const addSlot: Record<string, string> = {};
  for (const o of objects) {
    if (o.id === cutterId || !o.visible || o.locked || o.registration || !overlaps(pathBounds(o.path), box)) continue;
    let pieces: Path[];
    if (o.path.subpaths.some((s) => s.closed)) pieces = cutRegion(o.path, lines, regions, cutter.path);
    else {
      const cutSubs = o.path.subpaths.map((s) => (s.anchors.length >= 2 ? cutLine(s, outline) : null));
      if (cutSubs.every((c) => c === null)) continue;
      pieces = o.path.subpaths.flatMap((s, i) => (cutSubs[i] ?? [s]).map((sub) => ({ subpaths: [sub] })));
    }
    const replaced = replaceWithPieces(o, pieces);
    if (!replaced) continue;
    update.push(...(replaced.edits.update ?? []));
    remove.push(...(replaced.edits.remove ?? []));
    add.push(...replaced.added);
    Object.assign(addSlot, replaced.edits.addSlot);
  }
  const cutCount = update.length + remove.length;
  if (cutCount === 0) return { cutCount: 0, edits: null };
  return { cutCount, edits: { update, remove, add, addSlot, select: [...update.map((u) => u.id), ...add.map((a) => a.id)] } };
}

// ---------------------------------------------------------------- parts, holes, smoothing

const EXCLUDED_MODES = new Set<StitchParams['mode']>(['ith', 'applique', 'manual']);

/** The rules an object of a split must meet, a gradient's partner as much as the rest. */
const meetsSplitRules = (o: DesignObject): boolean =>
  !o.locked &&
  !o.symmetry &&
  !o.stitchSource &&
  !o.registration &&
  !o.bastingFrame &&
  !EXCLUDED_MODES.has(o.params.mode) &&
  o.path.subpaths.length > 1 &&
  o.path.subpaths.every((s) => s.closed);

const partnerOf = (objects: readonly DesignObject[], o: DesignObject) =>
  isGradientPrimary(o) ? objects.find((p) => isGradientPartner(p) && p.genId === o.id) : undefined;

/** The selection with the primary of every selected gradient partner, in list order: a pair splits together. */
const splitSelection = (objects: readonly DesignObject[], selection: readonly string[]) => {
  const ids = new Set(selection);
  for (const o of objects) if (ids.has(o.id) && isGradientPartner(o) && o.genId) ids.add(o.genId);
  return selectedInOrder(objects, [...ids]);
};

/** Whether an object can be split into its separate areas: never a gradient's partner by itself, nor a primary whose partner cannot. */
export function splittable(objects: readonly DesignObject[], o: DesignObject): boolean {
  if (isGradientPartner(o) || !meetsSplitRules(o)) return false;
  const partner = partnerOf(objects, o);
  return !partner || meetsSplitRules(partner);
}

/** Whether the split into parts has anything to split in the selection (the menu entry's enable rule). */
export const canSplitParts = (objects: readonly DesignObject[], selection: readonly string[]): boolean =>
  splitSelection(objects, selection).some((o) => splittable(objects, o));

/**
 * Each qualifying object divided into one grouped object per outer ring with
 * its holes; a gradient's partner is divided with it, each part's partner
 * pointing at its part.
 */
export function splitParts(objects: readonly DesignObject[], selection: readonly string[]): BooleanOutcome {
  const remove: string[] = [];
  const add: DesignObject[] = [];
  const addSlot: Record<string, string> = {};
  for (const o of splitSelection(objects, selection).filter((x) => splittable(objects, x))) {
    const parts = splitIntoParts(o.path);
    if (parts.length < 2) continue;
    const groupId = randomUuid();
    const partner = partnerOf(objects, o);
    const piece = (from: DesignObject, i: number, path: Path, extra: Partial<DesignObject>): DesignObject => {
      const { genId: _g, patternPose: _p, startLocked, trimAfter, stopAfter, ...rest } = deepCopy(from);
      const made: DesignObject = {
        ...rest,
        id: randomUuid(),
        name: `${o.name} ${i + 1}`,
        path,
        groupId,
        ...extra,
        ...(i === 0 && startLocked && { startLocked }),
        ...(i === parts.length - 1 && trimAfter && { trimAfter }),
        ...(i === parts.length - 1 && stopAfter && { stopAfter }),
      };
      add.push(made);
      addSlot[made.id] = from.id;
      return made;
    };
    parts.forEach((path, i) => {
      const part = piece(o, i, path, {});
      if (partner) piece(partner, i, path, { genId: part.id });
    });
    remove.push(o.id, ...(partner ? [partner.id] : []));
  }
  if (add.length === 0) return NO_CHANGE;
  return { status: 'ok', count: add.length, edits: { remove, add, addSlot } };
}

/** Tiny rings and holes dropped from each selected unlocked object. */
export function removeHoles(objects: readonly DesignObject[], selection: readonly string[]): BooleanOutcome {
  const update: { id: string; path: Path }[] = [];
  let removed = 0;
  for (const o of selectedInOrder(objects, selection)) {
    if (o.locked) continue;
    const r = engineRemoveHoles(o.path);
    if (r.removed === 0 || r.path.subpaths.length === 0) continue;
    update.push({ id: o.id, path: r.path });
    removed += r.removed;
  }
  return update.length ? { status: 'ok', count: removed, edits: { update, select: [...selection] } } : NO_CHANGE;
}

/** Each selected unlocked outline smoothed at 1 % of its diagonal (0.08..0.3 mm). */
export function smoothOutlines(objects: readonly DesignObject[], selection: readonly string[]): BooleanOutcome {
  const update: { id: string; path: Path }[] = [];
  for (const o of selectedInOrder(objects, selection)) {
    const b = pathBounds(o.path);
    if (o.locked || !hasBounds(b)) continue;
    const tolerance = Math.min(0.3, Math.max(0.08, Math.hypot(b.maxX - b.minX, b.maxY - b.minY) * 0.01));
    const path = smoothOutline(o.path, tolerance);
    if (path.subpaths.length > 0) update.push({ id: o.id, path });
  }
  return update.length ? { status: 'ok', count: update.length, edits: { update, select: [...selection] } } : NO_CHANGE;
}

/** A patch under the selection: an appliqué of the contour in the first source's colour, stitched first. */
export function appliquePatch(
  objects: readonly DesignObject[],
  selection: readonly string[],
  contour: Path | null,
  hexOf: (colorId: string) => string | undefined,
  defaults: AppliqueParams,
): BooleanOutcome {
  const selected = selectedInOrder(objects, selection);
  const stitched = selected.filter((o) => o.params.mode !== 'none');
  const sources = stitched.length ? stitched : selected;
  if (!contour || contour.subpaths.length === 0 || sources.length === 0) return { status: 'empty' };
  const first = sources[0]!;
  const hex = hexOf(first.colorId);
  const patch: DesignObject = {
    id: randomUuid(),
    name: 'Applique',
    colorId: first.colorId,
    path: contour,
    params: { ...deepCopy(defaults), mode: 'applique', ...(hex && { fabricHex: hex }), isPatch: true },
    visible: true,
    locked: false,
  };
  return { status: 'ok', edits: { add: [patch], addAtBottom: true, select: [patch.id] } };
}
