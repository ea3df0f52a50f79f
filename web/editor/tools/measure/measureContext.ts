// The measure tool: a drag from a point (Shift rounds the direction to 45
// degrees) reads the distance, dx, dy and the angle measured with y up, and
// the stitch counts at 3 and 4 mm; the measurement stays until a click
// without moving (under 3 px) or Escape clears it. The canvas counts as
// busy while a measurement exists.
import type { Point } from '../../../document/model';
import { measure, type Measurement } from './measurement';
import { snapAngle45 } from '../../view/viewport';
import type { EditorHost } from '../host';
import type { ToolPointer } from '../toolTypes';

export const MEASURE_CLICK_PX = 3;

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
    this.host.setBusy(true);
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
    this.host.setBusy(false);
  }
}
