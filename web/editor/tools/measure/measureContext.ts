// The measure tool: a drag from a point (Shift rounds the direction to 45
// degrees) reads the distance, dx, dy and the angle measured with y up, and
// the stitch counts at 3 and 4 mm; the measurement stays until a click
// without moving (under 3 px) or Escape clears it.
import type { Point } from '../../../document/model';
import { snapAngle45 } from '../../view/viewport';
import type { EditorHost } from '../host';
import type { ToolPointer } from '../toolTypes';

export const MEASURE_CLICK_PX = 3;

export interface Measurement {
  readonly from: Point;
  readonly to: Point;
  readonly mm: number;
  readonly dx: number;
  readonly dy: number;
  /** 0..360, counter-clockwise with y up. */
  readonly deg: number;
  readonly stitches3: number;
  readonly stitches4: number;
}

export function measure(from: Point, to: Point): Measurement {
  const dx = to.x - from.x, dy = to.y - from.y;
  const mm = Math.hypot(dx, dy);
  const deg = (((Math.atan2(-dy, dx) * 180) / Math.PI) % 360 + 360) % 360;
  return { from, to, mm, dx, dy, deg, stitches3: Math.ceil(mm / 3), stitches4: Math.ceil(mm / 4) };
}

export class MeasureContext {
  private press: ToolPointer | null = null;
  current: Measurement | null = null;

  constructor(readonly host: EditorHost) {}

  begin(e: ToolPointer): void {
    this.press = e;
  }

  update(e: ToolPointer): void {
    if (!this.press) return;
    const to = e.shift ? snapAngle45(this.press.mm, e.mm) : e.mm;
    this.current = measure(this.press.mm, to);
    this.host.overlay.patch({ measure: this.current });
  }

  release(e: ToolPointer): void {
    const press = this.press;
    this.press = null;
    if (!press) return;
    if (Math.hypot(e.px.x - press.px.x, e.px.y - press.px.y) < MEASURE_CLICK_PX) return this.clear();
    this.press = press;
    this.update(e);
    this.press = null;
  }

  clear(): void {
    this.press = null;
    this.current = null;
    this.host.overlay.patch({ measure: null });
  }
}
