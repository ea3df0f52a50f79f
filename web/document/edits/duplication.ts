// Repeating the selection: a grid of copies filling the hoop, and a linear
// repeat in rows and columns. Both are held to 500 cells and 10,000 copied
// objects, so one click can never build a design too large to edit.
//
//   const layout = gridLayout(footprintUnion(selected), { count: 6, spacingMm: 5 }, project.hoop, selected.length);
//   const next = duplicateSelectionLinear(project, selection, { countX: 3, countY: 2, gapX: 5, gapY: 5 });
import { cloneObjects, relinkCopies, symmetrySnapshot, textCopiesOf } from './copies';
import { footprintUnion } from '../footprints';
import type { DesignObject, Hoop, Point, Project } from '../model';
import { hasBounds, objectBounds, quarterTurn, type Bounds } from '../paths/paths';
import { detachFromGenerator, mapFillParams, objectsById, withField } from '../projectRecords';
import { applyTransform, moveObject } from './transforms';

export const MAX_CELLS = 500;
export const MAX_COPIED_OBJECTS = 10_000;

export interface GridLayout {
  readonly cells: readonly { dx: number; dy: number }[];
  readonly widthMm: number;
  readonly heightMm: number;
  readonly cols: number;
  readonly rows: number;
  readonly count: number;
  /** The most cells the hoop and the limits allow for these items. */
  readonly maxCount: number;
}

export type DuplicationResult = { project: Project; selection: string[] } | { refused: 'symmetry.dissolveFirst' } | null;

/**
 * The grid of `count` cells centred on the hoop for items of these bounds,
 * with the offsets that move the items into each cell; null when not even one
 * cell fits. `objectCount` (the items per cell) lowers the limit so that no
 * more than 10,000 objects result.
 */
export function gridLayout(
  bounds: Bounds | null,
  options: { count: number; spacingMm: number },
  hoop: Pick<Hoop, 'widthMm' | 'heightMm'>,
  objectCount = 1,
): GridLayout | null {
  if (!hasBounds(bounds) || !Number.isFinite(options.count)) return null;
  const w = bounds.maxX - bounds.minX,
    h = bounds.maxY - bounds.minY;
  const spacing = Math.max(0, Number.isFinite(options.spacingMm) ? options.spacingMm : 0);
  const px = w + spacing,
    py = h + spacing;
  const fit = (size: number, item: number, pitch: number) => {
    if (size - item + 1e-6 < 0) return 0;
    return pitch > 0 ? Math.floor((size - item + 1e-6) / pitch) + 1 : MAX_CELLS;
  };
  const maxCols = Math.min(MAX_CELLS, fit(hoop.widthMm, w, px));
  const maxRows = Math.min(MAX_CELLS, fit(hoop.heightMm, h, py));
  if (maxCols === 0 || maxRows === 0) return null;
  const maxCount = Math.max(1, Math.min(maxCols * maxRows, MAX_CELLS, Math.floor(MAX_COPIED_OBJECTS / Math.max(1, objectCount))));
  const count = Math.min(maxCount, Math.max(1, Math.round(options.count)));
  let best: { c: number; r: number; score: number } | null = null;
  for (let c = 1; c <= Math.min(maxCols, count); c++) {
    const r = Math.ceil(count / c);
    if (r > maxRows) continue;
    const gw = c * w + (c - 1) * spacing,
      gh = r * h + (r - 1) * spacing;
    const score = Math.abs(gw / hoop.widthMm - gh / hoop.heightMm) + (c * r - count) * 0.001;
    if (!best || score < best.score - 1e-9 || Math.abs(score - best.score) <= 1e-9) best = { c, r, score };
  }
  if (!best) return null;
  const { c: cols, r: rows } = best;
  const widthMm = cols * w + (cols - 1) * spacing,
    heightMm = rows * h + (rows - 1) * spacing;
  const cells: { dx: number; dy: number }[] = [];
  for (let k = 0; k < count; k++) {
    const i = k % cols,
      j = Math.floor(k / cols);
    cells.push({ dx: -widthMm / 2 + i * px - bounds.minX, dy: -heightMm / 2 + j * py - bounds.minY });
  }
  return { cells, widthMm, heightMm, cols, rows, count, maxCount };
}

const editableSelection = (project: Project, selection: readonly string[]) => {
  const ids = new Set(selection);
  return project.objects.filter((o) => ids.has(o.id) && !o.locked);
};

/** Whether some object on a symmetry axis of the objects is unselected or locked. */
function splitsSymmetricSet(project: Project, objects: readonly DesignObject[]): boolean {
  const links = project.symmetryLinks ?? {};
  const axes = new Set(objects.map((o) => o.symmetry && links[o.symmetry.linkId]?.axisId).filter((a): a is string => !!a));
  if (axes.size === 0) return false;
  const chosen = new Set(objects.map((o) => o.id));
  return project.objects.some((o) => {
    const axis = o.symmetry && links[o.symmetry.linkId]?.axisId;
    return !!axis && axes.has(axis) && (!chosen.has(o.id) || o.locked);
  });
}

/** Fills a grid of copies inside the hoop; the selected objects themselves move into the first cell. */
export function duplicateSelectionGrid(project: Project, selection: readonly string[], options: { count: number; spacingMm: number }): DuplicationResult {
  const objects = editableSelection(project, selection);
  if (objects.length === 0) return null;
  if (splitsSymmetricSet(project, objects)) return { refused: 'symmetry.dissolveFirst' };
  const layout = gridLayout(footprintUnion(objects), options, project.hoop, objects.length);
  if (!layout) return null;
  const ids = new Set(objects.map((o) => o.id));
  const [first, ...rest] = layout.cells;
  const data = symmetrySnapshot(project);
  const unlinked = { ...data, symmetryLinks: {} };
  let out = applyTransform(project, ids, { kind: 'move', dx: first!.dx, dy: first!.dy }, ['textFrames', 'shapes', 'radials', 'pathFollowers']) ?? project;
  const copyIds: string[] = [];
  for (const cell of rest) {
    const { copies } = cloneObjects(objects);
    const moved = copies.map((c) => moveObject(c, cell.dx, cell.dy));
    out = relinkCopies({ ...out, objects: [...out.objects, ...moved] }, objects, moved, {
      textCopies: textCopiesOf(project, objects),
      offset: { x: cell.dx, y: cell.dy },
      symmetryData: unlinked,
      linkCopies: false,
    });
    copyIds.push(...moved.map((c) => c.id));
  }
  return { project: out, selection: [...ids, ...copyIds] };
}

/** The objects a linear repeat copies: the selection with its gradient pairs, without locked pairs and registration marks. */
export function linearSelection(objects: readonly DesignObject[], selection: readonly string[]): DesignObject[] {
  const ids = new Set(selection);
  const byId = objectsById(objects);
  const partnerOf = new Map<string, string>();
  for (const o of objects) if (o.params.mode === 'fill' && o.params.gradient?.part === 2 && o.genId) partnerOf.set(o.genId, o.id);
  const pairOf = (o: DesignObject) => partnerOf.get(o.id) ?? (o.params.mode === 'fill' && o.params.gradient?.part === 2 ? o.genId : undefined);
  const chosen = new Set(ids);
  for (const id of ids) {
    const o = byId.get(id);
    const pair = o && pairOf(o);
    if (pair && byId.has(pair)) chosen.add(pair);
  }
  return objects.filter((o) => {
    if (!chosen.has(o.id) || o.registration) return false;
    const pair = pairOf(o);
    return !o.locked && !(pair && byId.get(pair)?.locked);
  });
}

export interface LinearOptions {
  readonly countX: number;
  readonly countY: number;
  readonly gapX: number;
  readonly gapY: number;
}

/** The offsets of a linear repeat, in the view turned by q quarter turns; null for counts or gaps out of range. */
export function linearLayout(bounds: Bounds, options: LinearOptions, quarterTurns = 0): { cells: Point[]; widthMm: number; heightMm: number } | null {
  const { countX, countY, gapX, gapY } = options;
  const count = (n: number) => Number.isInteger(n) && n >= 1 && n <= MAX_CELLS;
  const gap = (g: number) => Number.isFinite(g) && g >= 0 && g <= 1000;
  if (!count(countX) || !count(countY) || countX * countY > MAX_CELLS || !gap(gapX) || !gap(gapY) || !hasBounds(bounds)) return null;
  const odd = Math.abs(quarterTurns) % 2 === 1;
  const bw = bounds.maxX - bounds.minX,
    bh = bounds.maxY - bounds.minY;
  const w = odd ? bh : bw,
    h = odd ? bw : bh;
  const cells: Point[] = [];
  for (let f = 0; f < countY; f++) for (let m = 0; m < countX; m++) cells.push(quarterTurn({ x: m * (w + gapX), y: f * (h + gapY) }, quarterTurns));
  return { cells, widthMm: countX * w + (countX - 1) * gapX, heightMm: countY * h + (countY - 1) * gapY };
}

/** Repeats the selection in rows and columns; the copies follow the last selected object. */
export function duplicateSelectionLinear(project: Project, selection: readonly string[], options: LinearOptions, quarterTurns = 0): DuplicationResult {
  const objects = linearSelection(project.objects, selection);
  if (objects.length === 0) return null;
  const layout = linearLayout(objectBounds(objects), options, quarterTurns);
  if (!layout || layout.cells.length < 2 || (layout.cells.length - 1) * objects.length > MAX_COPIED_OBJECTS) return null;
  const data = symmetrySnapshot(project);
  const unlinked = { ...data, symmetryLinks: {} };
  const chosen = new Set(objects.map((o) => o.id));
  const allCopies: DesignObject[] = [];
  const pairs: [DesignObject[], Point][] = [];
  for (const cell of layout.cells.slice(1)) {
    const { copies, ids } = cloneObjects(objects);
    const placed = copies.map((c, i) => {
      const source = objects[i]!;
      let o = withField(moveObject(c, cell.x, cell.y), 'patternPose', undefined);
      const partnerOfCopy = source.params.mode === 'fill' && source.params.gradient?.part === 2 && source.genId && ids.get(source.genId);
      o = partnerOfCopy ? { ...o, genId: partnerOfCopy } : detachFromGenerator(o);
      return mapFillParams(o, (p) => (p.guidePathId ? withField(p, 'guidePathId', ids.get(p.guidePathId)) : p));
    });
    allCopies.push(...placed);
    pairs.push([placed, cell]);
  }
  const lastIndex = Math.max(...project.objects.map((o, i) => (chosen.has(o.id) ? i : -1)));
  let out: Project = { ...project, objects: [...project.objects.slice(0, lastIndex + 1), ...allCopies, ...project.objects.slice(lastIndex + 1)] };
  const texts = textCopiesOf(project, objects);
  for (const [copies, offset] of pairs) out = relinkCopies(out, objects, copies, { textCopies: texts, offset, symmetryData: unlinked, linkCopies: false });
  return { project: out, selection: [...chosen, ...allCopies.map((c) => c.id)] };
}
