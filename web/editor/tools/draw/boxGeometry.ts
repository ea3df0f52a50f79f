// The box of a line, rectangle, ellipse or shape gesture: Shift keeps the
// tool's aspect (by the larger extent), Alt draws from the centre. A box with
// a side under 1e-6 mm is none; it is kept only when both sides reach 0.5 mm.
import type { Point, ShapeBox } from '../../../document/model';
import { snapAngle45 } from '../../view/viewport';

/** The smallest width and height of a drawn line or shape. */
export const MIN_DRAWN_MM = 0.5;

export function gestureBox(start: Point, end: Point, opts: { shift: boolean; alt: boolean; aspect: number }): ShapeBox | null {
  let dx = end.x - start.x,
    dy = end.y - start.y;
  if (opts.shift) {
    const r = opts.aspect > 0 ? opts.aspect : 1;
    const w = Math.max(Math.abs(dx), Math.abs(dy) * r);
    dx = Math.sign(dx || 1) * w;
    dy = Math.sign(dy || 1) * (w / r);
  }
  const x0 = opts.alt ? start.x - dx : start.x,
    y0 = opts.alt ? start.y - dy : start.y;
  const x1 = start.x + dx,
    y1 = start.y + dy;
  const box = { x: Math.min(x0, x1), y: Math.min(y0, y1), w: Math.abs(x1 - x0), h: Math.abs(y1 - y0) };
  return box.w < 1e-6 || box.h < 1e-6 ? null : box;
}

export const keptBox = (b: ShapeBox | null): b is ShapeBox => !!b && b.w >= MIN_DRAWN_MM && b.h >= MIN_DRAWN_MM;

/** A line's end: Shift rounds the direction to 45 degrees. Null while shorter than 0.5 mm. */
export function gestureLine(start: Point, end: Point, shift: boolean): [Point, Point] | null {
  const to = shift ? snapAngle45(start, end) : end;
  return Math.hypot(to.x - start.x, to.y - start.y) >= MIN_DRAWN_MM ? [start, to] : null;
}
