// Smart guides and equal spacing for canvas drags. At the start of a drag the
// targets are gathered once (the edges and centres of every visible object
// outside the moved set and of the hoop, and the slots one gap beyond each
// evenly spaced run of objects); every pointer move then only compares the
// moved box with them, so a move of hundreds of objects stays cheap.
// Registration marks moved on their own snap onto the multi-hoop grid's seams
// instead.
import type { Point, Project } from '../../../document/model';
import { hasBounds, pathBounds, unionBounds, EMPTY_BOUNDS, type Bounds } from '../../../document/paths/paths';
import type { Guide, SpacingMark } from '../host';
import { seamHandles, SEAM_SNAP_MM, type Seam } from '../../overlays/hoopFrames';

type Axis = 'x' | 'y';

interface EdgeTarget {
  readonly v: number;
  readonly box: Bounds;
}

/** Where the moved box's minimum must lie to sit one gap beyond the end of an evenly spaced run. */
interface SpacingSlot {
  readonly min: number;
  readonly gap: number;
  readonly run: readonly Bounds[];
  readonly before: boolean;
}

export interface SnapTargets {
  readonly x: readonly EdgeTarget[];
  readonly y: readonly EdgeTarget[];
  readonly slotsX: readonly SpacingSlot[];
  readonly slotsY: readonly SpacingSlot[];
}

export interface SnappedMove {
  readonly d: Point;
  readonly guides: readonly Guide[];
  readonly spacing: readonly SpacingMark[];
}

const lo = (b: Bounds, a: Axis) => (a === 'x' ? b.minX : b.minY);
const hi = (b: Bounds, a: Axis) => (a === 'x' ? b.maxX : b.maxY);
const mid = (b: Bounds, a: Axis) => (lo(b, a) + hi(b, a)) / 2;
const other = (a: Axis): Axis => (a === 'x' ? 'y' : 'x');

/** Two gaps are equal when both are non-negative and differ by at most max(0.01, min(0.05, 0.2 % of the larger)). */
export function equalGaps(a: number, b: number): boolean {
  if (a < 0 || b < 0) return false;
  return Math.abs(a - b) <= Math.max(0.01, Math.min(0.05, 0.002 * Math.max(a, b)));
}

/** Objects that count as one unit for spacing: a group, a generator's members, or one object; marks and basting frames do not count. */
function spacingUnits(project: Project, moved: ReadonlySet<string>): Bounds[] {
  const units = new Map<string, Bounds>();
  for (const o of project.objects) {
    if (!o.visible || moved.has(o.id) || o.registration || o.bastingFrame) continue;
    const key = o.groupId ? `g:${o.groupId}` : o.genId ? `s:${o.genId}` : `o:${o.id}`;
    units.set(key, unionBounds(units.get(key) ?? EMPTY_BOUNDS, pathBounds(o.path)));
  }
  return [...units.values()].filter(hasBounds);
}

/** Units sharing a minimum, centre or maximum across `axis` within 0.1 mm, as rows (at least three units). */
function rowsAcross(units: readonly Bounds[], axis: Axis): Bounds[][] {
  const cross = other(axis);
  const rows: Bounds[][] = [];
  for (const key of [lo, mid, hi]) {
    const sorted = [...units].sort((a, b) => key(a, cross) - key(b, cross));
    let row: Bounds[] = [];
    for (const u of sorted) {
      if (row.length > 0 && key(u, cross) - key(row[row.length - 1]!, cross) > 0.1) {
        if (row.length >= 3) rows.push(row);
        row = [];
      }
      row.push(u);
    }
    if (row.length >= 3) rows.push(row);
  }
  return rows;
}

function spacingSlots(units: readonly Bounds[], axis: Axis, movedSize: number): SpacingSlot[] {
  const slots: SpacingSlot[] = [];
  for (const row of rowsAcross(units, axis)) {
    const line = [...row].sort((a, b) => lo(a, axis) - lo(b, axis));
    let start = 0;
    while (start < line.length - 2) {
      const gap = lo(line[start + 1]!, axis) - hi(line[start]!, axis);
      let end = start + 1;
      while (end < line.length - 1 && equalGaps(lo(line[end + 1]!, axis) - hi(line[end]!, axis), gap)) end++;
      if (end - start >= 2) {
        const run = line.slice(start, end + 1);
        slots.push({ min: lo(run[0]!, axis) - gap - movedSize, gap, run, before: true });
        slots.push({ min: hi(run[run.length - 1]!, axis) + gap, gap, run, before: false });
        start = end;
      } else start++;
    }
  }
  return slots;
}

/** The snap targets of a drag of `moved`, whose box is `movedBox`. */
export function snapTargets(project: Project, moved: ReadonlySet<string>, movedBox: Bounds): SnapTargets {
  const w = project.hoop.widthMm / 2,
    h = project.hoop.heightMm / 2;
  const boxes: Bounds[] = [{ minX: -w, minY: -h, maxX: w, maxY: h }];
  for (const o of project.objects) if (o.visible && !moved.has(o.id)) boxes.push(pathBounds(o.path));
  const edges = (a: Axis) => boxes.filter(hasBounds).flatMap((box) => [lo(box, a), mid(box, a), hi(box, a)].map((v) => ({ v, box })));
  const units = spacingUnits(project, moved);
  return {
    x: edges('x'),
    y: edges('y'),
    slotsX: spacingSlots(units, 'x', movedBox.maxX - movedBox.minX),
    slotsY: spacingSlots(units, 'y', movedBox.maxY - movedBox.minY),
  };
}

interface AxisSnap {
  readonly adjust: number;
  readonly edge?: EdgeTarget;
  readonly slot?: SpacingSlot;
}

function snapAxis(box: Bounds, d: number, axis: Axis, edges: readonly EdgeTarget[], slots: readonly SpacingSlot[], tol: number): AxisSnap | null {
  let best: AxisSnap | null = null;
  const refs = [lo(box, axis) + d, mid(box, axis) + d, hi(box, axis) + d];
  for (const t of edges) {
    for (const r of refs) {
      const adjust = t.v - r;
      if (Math.abs(adjust) <= tol && (!best || Math.abs(adjust) < Math.abs(best.adjust))) best = { adjust, edge: t };
    }
  }
  for (const s of slots) {
    const adjust = s.min - (lo(box, axis) + d);
    if (Math.abs(adjust) <= tol && (!best || Math.abs(adjust) < Math.abs(best.adjust))) best = { adjust, slot: s };
  }
  return best;
}

const shifted = (b: Bounds, d: Point): Bounds => ({ minX: b.minX + d.x, minY: b.minY + d.y, maxX: b.maxX + d.x, maxY: b.maxY + d.y });

function guideOf(axis: Axis, snap: AxisSnap, moved: Bounds): Guide | null {
  if (!snap.edge) return null;
  const c = other(axis);
  const from = Math.min(lo(moved, c), lo(snap.edge.box, c));
  const to = Math.max(hi(moved, c), hi(snap.edge.box, c));
  const v = snap.edge.v;
  return axis === 'x' ? { a: { x: v, y: from }, b: { x: v, y: to } } : { a: { x: from, y: v }, b: { x: to, y: v } };
}

function spacingMarks(axis: Axis, slot: SpacingSlot, moved: Bounds): SpacingMark[] {
  const boxes = slot.before ? [moved, ...slot.run] : [...slot.run, moved];
  const marks: SpacingMark[] = [];
  for (let i = 1; i < boxes.length; i++) {
    const a = hi(boxes[i - 1]!, axis),
      b = lo(boxes[i]!, axis);
    const c = mid(boxes[i]!, other(axis));
    marks.push(axis === 'x' ? { a: { x: a, y: c }, b: { x: b, y: c }, gapMm: slot.gap } : { a: { x: c, y: a }, b: { x: c, y: b }, gapMm: slot.gap });
  }
  return marks;
}

/** The delta `d` of the box snapped to the closest guide or spacing slot within `tol` millimetres, per axis. */
export function snapMove(box: Bounds, d: Point, targets: SnapTargets, tol: number): SnappedMove {
  const sx = snapAxis(box, d.x, 'x', targets.x, targets.slotsX, tol);
  const sy = snapAxis(box, d.y, 'y', targets.y, targets.slotsY, tol);
  const snapped = { x: d.x + (sx?.adjust ?? 0), y: d.y + (sy?.adjust ?? 0) };
  const moved = shifted(box, snapped);
  const guides: Guide[] = [];
  const spacing: SpacingMark[] = [];
  for (const [axis, s] of [
    ['x', sx],
    ['y', sy],
  ] as const) {
    if (!s) continue;
    const g = guideOf(axis, s, moved);
    if (g) guides.push(g);
    if (s.slot) spacing.push(...spacingMarks(axis, s.slot, moved));
  }
  return { d: snapped, guides, spacing };
}

/** The nearest value among the targets to `v` within `tol`, or null. */
export function nearestTarget(v: number, targets: readonly EdgeTarget[], tol: number): number | null {
  let best: number | null = null;
  for (const t of targets) if (Math.abs(t.v - v) <= tol && (best === null || Math.abs(t.v - v) < Math.abs(best - v))) best = t.v;
  return best;
}

const DIRECTIONS = [
  { x: 1, y: 0 },
  { x: 0, y: 1 },
  { x: Math.SQRT1_2, y: Math.SQRT1_2 },
  { x: Math.SQRT1_2, y: -Math.SQRT1_2 },
];

/** A copy's delta pulled onto the nearest of horizontal, vertical and the two diagonals within `tol`. */
export function snapDirection(d: Point, tol: number): Point | null {
  let best: { p: Point; off: number } | null = null;
  for (const u of DIRECTIONS) {
    const along = d.x * u.x + d.y * u.y;
    const p = { x: along * u.x, y: along * u.y };
    const off = Math.hypot(d.x - p.x, d.y - p.y);
    if (off <= tol && (!best || off < best.off)) best = { p, off };
  }
  return best?.p ?? null;
}

/** A moved centre `c + d` pulled onto the nearest seam of each axis within the seam tolerance, with a guide along each seam it sits on. */
export function snapToSeams(c: Point, d: Point, seams: readonly Seam[]): { d: Point; guides: Guide[] } {
  const out = { ...d };
  const guides: Guide[] = [];
  for (const axis of ['x', 'y'] as const) {
    let best: Seam | null = null;
    let bestOff = Infinity;
    for (const s of seams) {
      const off = Math.abs(s.at - (c[axis] + d[axis]));
      if (s.axis === axis && off <= SEAM_SNAP_MM && off < bestOff) [best, bestOff] = [s, off];
    }
    if (!best) continue;
    out[axis] = best.at - c[axis];
    const [a, b] = seamHandles(best);
    guides.push({ a, b });
  }
  return { d: out, guides };
}
