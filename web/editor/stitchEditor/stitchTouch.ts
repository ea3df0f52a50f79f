// Fingers on the stitch-file editor: on the picture one finger pans and two
// pinch (unless fingers draw, when the first finger selects and moves blocks
// like the mouse), a quick two-finger tap undoes and a three-finger tap
// redoes; in the block list a second finger selects the range from the
// anchor row and the clicks that follow within 600 ms are dropped.
//
//   const touch = new PictureTouch();
//   touch.down(id, canvasPoint, now, view.currentView, fingersDraw)  // 'tool' | 'navigate' | 'swallow'
//   const next = touch.move(id, canvasPoint);                          // a ViewZoom to show, or null
import { TouchGestures, type TapCommand, type TouchRoute } from '../tools/touchGestures';
import type { Viewport } from '../view/viewport';

export interface PictureView {
  readonly zoom: number;
  readonly panX: number;
  readonly panY: number;
}

// The picture's view maps a point as centre + zoom · (fitted point) + pan, the
// stage's viewport as scale · point + t: the same navigation serves both when
// points count from the canvas centre.
const asViewport = (v: PictureView): Viewport => ({ scale: v.zoom, tx: v.panX, ty: v.panY });
const asView = (v: Viewport): PictureView => ({ zoom: v.scale, panX: v.tx, panY: v.ty });

export class PictureTouch {
  private readonly gestures = new TouchGestures();

  constructor(private readonly centre: () => { x: number; y: number }) {}

  private rel(p: { x: number; y: number }) {
    const c = this.centre();
    return { x: p.x - c.x, y: p.y - c.y };
  }

  down(id: number, at: { x: number; y: number }, now: number, view: PictureView, fingersDraw: boolean): TouchRoute {
    this.gestures.fingersDraw = fingersDraw;
    return this.gestures.down(id, this.rel(at), now, asViewport(view));
  }

  /** The view the fingers navigate to; null while the finger is the tool's or nothing changes. */
  move(id: number, at: { x: number; y: number }): PictureView | null {
    if (this.gestures.isTool(id)) return null;
    // The zoom is held to the picture's own range when the view applies it.
    const next = this.gestures.move(id, this.rel(at), 1);
    return next && asView(next);
  }

  up(id: number, now: number, view: PictureView): { tool: boolean; command: TapCommand | null } {
    return this.gestures.up(id, now, asViewport(view));
  }

  isTool(id: number): boolean {
    return this.gestures.isTool(id);
  }

  cancel(): void {
    this.gestures.cancel();
  }
}

export const RANGE_CLICK_SUPPRESS_MS = 600;

/** The block list's fingers: a second finger down asks for the range to its row; clicks soon after are dropped. */
export class RowFingers {
  private down = new Set<number>();
  private quietUntil = -Infinity;

  /** A finger went down; true when it is a second finger, which selects the range. */
  fingerDown(id: number, now: number): boolean {
    this.down.add(id);
    if (this.down.size !== 2) return false;
    this.quietUntil = now + RANGE_CLICK_SUPPRESS_MS;
    return true;
  }

  fingerUp(id: number): void {
    this.down.delete(id);
  }

  /** Whether a click now is the user's own, not one the range gesture left behind. */
  clickAllowed(now: number): boolean {
    return now >= this.quietUntil;
  }
}
