// The selection frame: the bounding box of the selected objects with eight
// scale handles on its corners and edge midpoints and a rotation handle
// above it, in stage pixels, and which of them lies under the pointer.
import type { Point } from '../../../document/model';
import { hasBounds, type Bounds } from '../../../document/paths/paths';
import { toScreen, type Viewport } from '../../view/viewport';

export type HandleName = 'nw' | 'n' | 'ne' | 'e' | 'se' | 's' | 'sw' | 'w';
export const HANDLES: readonly HandleName[] = ['nw', 'n', 'ne', 'e', 'se', 's', 'sw', 'w'];

export const HANDLE_HALF_PX = 4;
export const HANDLE_HALF_TOUCH_PX = 7;
/** Distance of the rotation handle above the frame. */
export const ROTATE_OFFSET_PX = 22;
/** How much wider the frame of a selection with parameter grips is, so the grips on its edges stay clear of the handles. */
export const GRIP_FRAME_PX = 20;
export const GRIP_FRAME_TOUCH_PX = 36;

/** The selection's frame: its bounds, widened by GRIP_FRAME_PX (touch: GRIP_FRAME_TOUCH_PX) at `scale` px/mm when it shows grips. */
export function selectionFrame(b: Bounds, withGrips: boolean, scale: number, touch = false): Bounds {
  if (!withGrips) return b;
  const pad = (touch ? GRIP_FRAME_TOUCH_PX : GRIP_FRAME_PX) / 2 / scale;
  return { minX: b.minX - pad, minY: b.minY - pad, maxX: b.maxX + pad, maxY: b.maxY + pad };
}

const OPPOSITE: Record<HandleName, HandleName> = { nw: 'se', n: 's', ne: 'sw', e: 'w', se: 'nw', s: 'n', sw: 'ne', w: 'e' };
export const oppositeOf = (h: HandleName) => OPPOSITE[h];
export const isCorner = (h: HandleName) => h.length === 2;

export const HANDLE_CURSOR: Record<HandleName, string> = {
  nw: 'nwse-resize',
  se: 'nwse-resize',
  ne: 'nesw-resize',
  sw: 'nesw-resize',
  n: 'ns-resize',
  s: 'ns-resize',
  e: 'ew-resize',
  w: 'ew-resize',
};

const TURNED_CURSOR: Record<string, string> = {
  'nwse-resize': 'nesw-resize',
  'nesw-resize': 'nwse-resize',
  'ns-resize': 'ew-resize',
  'ew-resize': 'ns-resize',
};

/** The resize cursor of a handle on screen: a view turned by an odd number of quarters turns the handle's axis with it. */
export const handleCursor = (h: HandleName, quarters: number): string =>
  Math.abs(Math.trunc(quarters)) % 2 === 1 ? TURNED_CURSOR[HANDLE_CURSOR[h]]! : HANDLE_CURSOR[h];

/** A handle's point on the box, in the box's own units. */
export function handlePoint(b: Bounds, h: HandleName): Point {
  const x = h.includes('w') ? b.minX : h.includes('e') ? b.maxX : (b.minX + b.maxX) / 2;
  const y = h.includes('n') ? b.minY : h.includes('s') ? b.maxY : (b.minY + b.maxY) / 2;
  return { x, y };
}

/** The rotation handle in stage pixels: above the top edge's middle. */
export function rotateHandlePx(b: Bounds, v: Viewport): Point {
  const top = toScreen(v, { x: (b.minX + b.maxX) / 2, y: b.minY });
  return { x: top.x, y: top.y - ROTATE_OFFSET_PX };
}

/** The handle (or "rotate") under the stage pixel, or null. */
export function handleAt(b: Bounds | null, v: Viewport, px: Point, touch = false): HandleName | 'rotate' | null {
  if (!b || !hasBounds(b)) return null;
  const half = touch ? HANDLE_HALF_TOUCH_PX : HANDLE_HALF_PX;
  const r = rotateHandlePx(b, v);
  if (Math.hypot(px.x - r.x, px.y - r.y) <= half * 1.15 + 2) return 'rotate';
  for (const h of HANDLES) {
    const s = toScreen(v, handlePoint(b, h));
    if (Math.abs(px.x - s.x) <= half + 2 && Math.abs(px.y - s.y) <= half + 2) return h;
  }
  return null;
}

export const insideBounds = (b: Bounds | null, p: Point) => !!b && hasBounds(b) && p.x >= b.minX && p.x <= b.maxX && p.y >= b.minY && p.y <= b.maxY;
