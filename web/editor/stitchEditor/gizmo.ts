// The transform gizmo of the stitch-file editor: over the selected blocks'
// box, the body moves them, four 9 px corner squares scale them and a circle
// 24 px above the top edge turns them. The outline each block shows while
// the gizmo is up is its live source's path, else its stitch runs thinned
// to at most 2,500 points, else its box; a moved block's outline is the
// earlier one at its new offset. Released drags become one
// `transformBlocks` request; a drag that changes nothing gives none.
//
//   const part = gizmoPartAt(screenBox, pointerPx);          // 'se'
//   const t = gizmoTransform(part, boxMm, pressMm, nowMm, { shift, alt });
//   if (t) store.transformBlocks(ids, t);
import type { Affine, DesignObject, Point, Stitch } from '../../document/model';
import { rotation, scaling, translation, type Bounds } from '../../document/paths/paths';
import { blockBox, blockOffset, countNeedleStitches, placedStitches, withStitches, type StitchBlock } from '../../document/stitchFiles/stitchBlocks';
import { flattenPath } from '../../engine/geometry';
import type { BlockTransform } from '../../stores/stitchFile/stitchFileLive';

export type GizmoCorner = 'nw' | 'ne' | 'se' | 'sw';
export type GizmoPart = 'body' | GizmoCorner | 'rotate';

export const CORNER_PX = 9;
export const ROTATE_OFFSET_PX = 24;
export const ROTATE_RADIUS_PX = 7;
export const MIN_FACTOR = 0.05;
export const MAX_OUTLINE_POINTS = 2500;
const OUTLINE_STEP_MM = 0.3;
const SNAP_DEG = 15;

/** The box of the visible selected blocks' needle points; null when they have none. */
export function selectionBox(blocks: readonly StitchBlock[], selected: readonly string[]): Bounds | null {
  const ids = new Set(selected);
  let box: Bounds | null = null;
  for (const b of blocks) {
    const own = ids.has(b.id) && !b.hidden ? blockBox(b) : null;
    if (!own) continue;
    box = box
      ? { minX: Math.min(box.minX, own.minX), minY: Math.min(box.minY, own.minY), maxX: Math.max(box.maxX, own.maxX), maxY: Math.max(box.maxY, own.maxY) }
      : own;
  }
  return box;
}

/** A block's outline: lines in millimetres, and the offset that puts them where the block sits. */
export interface BlockOutline {
  readonly lines: readonly (readonly Point[])[];
  readonly dx: number;
  readonly dy: number;
}

// Kept per source object and per stitch list: a moved block keeps the outline of the block it was moved from.
const sourceLines = new WeakMap<DesignObject, Point[][]>();
const stitchLines = new WeakMap<readonly Stitch[], Point[][]>();

/** A block's outline: its live source's path, else its stitch runs thinned, else its box. */
export function blockOutline(block: StitchBlock): BlockOutline {
  const object = block.source?.object;
  if (object) {
    let lines = sourceLines.get(object);
    if (!lines) sourceLines.set(object, (lines = pathLines(object)));
    if (lines.length > 0) return { lines, dx: 0, dy: 0 };
  }
  let lines = stitchLines.get(block.stitches);
  if (!lines) stitchLines.set(block.stitches, (lines = stitchOutline(withStitches(block, block.stitches))));
  return { lines, ...blockOffset(block) };
}

function pathLines(object: DesignObject): Point[][] {
  try {
    return flattenPath(object.path, OUTLINE_STEP_MM);
  } catch {
    // A path the engine cannot flatten is outlined by its stitches.
    return [];
  }
}

function stitchOutline(block: StitchBlock): Point[][] {
  const count = countNeedleStitches(block);
  if (count >= 2) {
    // Every step-th needle point of the block, counted across its runs; only those are copied.
    const step = Math.ceil(count / MAX_OUTLINE_POINTS);
    const runs: Point[][] = [];
    let run: Point[] = [];
    let k = 0;
    for (const s of placedStitches(block)) {
      if (s.cmd !== 'stitch') {
        if (run.length > 0) runs.push(run);
        run = [];
      } else if (k++ % step === 0) {
        run.push({ x: s.x, y: s.y });
      }
    }
    if (run.length > 0) runs.push(run);
    return step === 1 ? runs : runs.filter((r) => r.length > 1);
  }
  const box = blockBox(block);
  if (!box) return [];
  return [
    [
      { x: box.minX, y: box.minY },
      { x: box.maxX, y: box.minY },
      { x: box.maxX, y: box.maxY },
      { x: box.minX, y: box.maxY },
      { x: box.minX, y: box.minY },
    ],
  ];
}

const cornerPoint = (b: Bounds, c: GizmoCorner): Point => ({ x: c === 'nw' || c === 'sw' ? b.minX : b.maxX, y: c === 'nw' || c === 'ne' ? b.minY : b.maxY });
const OPPOSITE: Record<GizmoCorner, GizmoCorner> = { nw: 'se', ne: 'sw', se: 'nw', sw: 'ne' };
export const gizmoCorners: readonly GizmoCorner[] = ['nw', 'ne', 'se', 'sw'];

/** The corner squares' centres and the rotate circle's centre of a box in screen pixels. */
export function gizmoHandles(box: Bounds): { corners: Record<GizmoCorner, Point>; rotate: Point } {
  return {
    corners: { nw: cornerPoint(box, 'nw'), ne: cornerPoint(box, 'ne'), se: cornerPoint(box, 'se'), sw: cornerPoint(box, 'sw') },
    rotate: { x: (box.minX + box.maxX) / 2, y: box.minY - ROTATE_OFFSET_PX },
  };
}

/** The gizmo part under a screen point (box in screen pixels): corners and the rotate circle before the body. */
export function gizmoPartAt(box: Bounds, p: Point): GizmoPart | null {
  const h = gizmoHandles(box);
  if (Math.hypot(p.x - h.rotate.x, p.y - h.rotate.y) <= ROTATE_RADIUS_PX + 2) return 'rotate';
  for (const c of gizmoCorners) {
    const q = h.corners[c];
    if (Math.abs(p.x - q.x) <= CORNER_PX / 2 + 1 && Math.abs(p.y - q.y) <= CORNER_PX / 2 + 1) return c;
  }
  return p.x >= box.minX && p.x <= box.maxX && p.y >= box.minY && p.y <= box.maxY ? 'body' : null;
}

/**
 * What a drag of a gizmo part from `press` to `now` (millimetres) does to
 * blocks in `box`: the body moves; a corner scales about the opposite corner
 * (Alt: the centre), uniformly by the factor that changed more unless Shift,
 * each factor at least 0.05; the circle turns about the centre, in 15° steps
 * with Shift. Null when nothing would change.
 */
export function gizmoTransform(part: GizmoPart, box: Bounds, press: Point, now: Point, mods: { shift: boolean; alt: boolean }): BlockTransform | null {
  const centre = { x: (box.minX + box.maxX) / 2, y: (box.minY + box.maxY) / 2 };
  if (part === 'body') {
    const dx = now.x - press.x,
      dy = now.y - press.y;
    return dx === 0 && dy === 0 ? null : { kind: 'move', dx, dy };
  }
  if (part === 'rotate') {
    let deg = ((Math.atan2(now.y - centre.y, now.x - centre.x) - Math.atan2(press.y - centre.y, press.x - centre.x)) * 180) / Math.PI;
    deg = ((deg + 540) % 360) - 180;
    if (mods.shift) deg = Math.round(deg / SNAP_DEG) * SNAP_DEG;
    return deg === 0 ? null : { kind: 'rotate', ang: (deg * Math.PI) / 180, center: centre };
  }
  const anchor = mods.alt ? centre : cornerPoint(box, OPPOSITE[part]);
  const handle = cornerPoint(box, part);
  const dragged = { x: handle.x + now.x - press.x, y: handle.y + now.y - press.y };
  const factor = (d: number, d0: number) => (Math.abs(d0) > 1e-9 ? d / d0 : 1);
  let fx = factor(dragged.x - anchor.x, handle.x - anchor.x);
  let fy = factor(dragged.y - anchor.y, handle.y - anchor.y);
  if (!mods.shift) fx = fy = Math.abs(fx - 1) >= Math.abs(fy - 1) ? fx : fy;
  fx = Math.max(MIN_FACTOR, fx);
  fy = Math.max(MIN_FACTOR, fy);
  return fx === 1 && fy === 1 ? null : { kind: 'scale', fx, fy, center: anchor };
}

/** The transform as a matrix, for the preview of the outlines. */
export function transformMatrix(t: BlockTransform): Affine {
  if (t.kind === 'move') return translation(t.dx, t.dy);
  if (t.kind === 'scale') return scaling(t.fx, t.fy, t.center);
  return rotation((t.ang * 180) / Math.PI, t.center);
}
