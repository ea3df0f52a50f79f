// The 2D canvas's picture: the stitches rendered once into an oversized
// offscreen canvas (the view plus 0.6 of its size on every side, at most
// 4,096 device pixels a side) and copied with an offset on every frame, so
// small pans never redraw stitches. It is rendered again 140 ms after a
// size change, after a scale change, or once the view moved more than
// 0.9 x 0.6 x min(width, height) pixels from where it was rendered.
import type { DesignObject, PaletteEntry } from '../../document/model';
import { drawRuns2d } from '../render/fallback2d';
import type { ObjectRuns } from '../render/instanceBuilders';
import type { Viewport } from '../view/viewport';
import { paintUnder } from './fabrics';
import { clearTarget } from './framePainter';
import { NO_DELTAS, offsetOf, type SpreadDeltas } from './spreadPreview';

const MARGIN = 0.6;
const MAX_SIDE = 4096;
const RESIZE_DELAY_MS = 140;

interface Rendered {
  readonly canvas: HTMLCanvasElement;
  readonly viewport: Viewport;
  readonly width: number;
  readonly height: number;
  readonly dpr: number;
  readonly runs: readonly ObjectRuns[];
  readonly deltas: SpreadDeltas;
}

/** Whether a picture rendered at `from` serves the view at `to` by shifting it. */
export function pictureServes(
  from: Rendered | Pick<Rendered, 'viewport' | 'width' | 'height' | 'dpr'>,
  to: Viewport,
  width: number,
  height: number,
  dpr: number,
): boolean {
  if (from.viewport.scale !== to.scale || from.dpr !== dpr || from.width !== width || from.height !== height) return false;
  const moved = Math.hypot(to.tx - from.viewport.tx, to.ty - from.viewport.ty);
  return moved <= 0.9 * MARGIN * Math.min(width, height);
}

export function createTwoDPicture() {
  let rendered: Rendered | null = null;
  let resizeTimer: ReturnType<typeof setTimeout> | undefined;

  const render = (
    objects: readonly DesignObject[],
    runs: readonly ObjectRuns[],
    palette: readonly PaletteEntry[],
    v: Viewport,
    width: number,
    height: number,
    dpr: number,
    deltas: SpreadDeltas,
  ): Rendered => {
    const mx = width * MARGIN;
    const my = height * MARGIN;
    const canvas = document.createElement('canvas');
    canvas.width = Math.min(MAX_SIDE, Math.round((width + 2 * mx) * dpr));
    canvas.height = Math.min(MAX_SIDE, Math.round((height + 2 * my) * dpr));
    const ctx = canvas.getContext('2d')!;
    const offset = { scale: v.scale, tx: v.tx + mx, ty: v.ty + my };
    ctx.setTransform(v.scale * dpr, 0, 0, v.scale * dpr, offset.tx * dpr, offset.ty * dpr);
    objects.forEach((o, i) => {
      const d = offsetOf(deltas, o.id);
      paintUnder(ctx, o, palette, v.scale, dpr, d.x, d.y);
      drawRuns2d(ctx, runs[i] ?? [], v.scale, d.x, d.y);
    });
    return { canvas, viewport: v, width, height, dpr, runs, deltas };
  };

  return {
    /** Draws the frame: the old picture shifted where it serves, else a new one (after a resize, 140 ms later). */
    draw(
      target: HTMLCanvasElement,
      objects: readonly DesignObject[],
      runs: readonly ObjectRuns[],
      palette: readonly PaletteEntry[],
      v: Viewport,
      width: number,
      height: number,
      dpr: number,
      deltas: SpreadDeltas = NO_DELTAS,
    ): void {
      const resized = rendered !== null && (rendered.width !== width || rendered.height !== height);
      if (resized && resizeTimer === undefined) {
        resizeTimer = setTimeout(() => {
          resizeTimer = undefined;
          rendered = render(objects, runs, palette, v, width, height, dpr, deltas);
          this.draw(target, objects, runs, palette, v, width, height, dpr, deltas);
        }, RESIZE_DELAY_MS);
      }
      const stale = rendered === null || rendered.deltas !== deltas || rendered.runs.length !== runs.length || rendered.runs.some((r, i) => r !== runs[i]);
      if (!resized && (stale || !pictureServes(rendered!, v, width, height, dpr))) rendered = render(objects, runs, palette, v, width, height, dpr, deltas);
      clearTarget(target, width, height, dpr);
      if (!rendered) return;
      const ctx = target.getContext('2d')!;
      const k = v.scale / rendered.viewport.scale;
      const dx = (v.tx - rendered.viewport.tx - rendered.width * MARGIN * k) * dpr;
      const dy = (v.ty - rendered.viewport.ty - rendered.height * MARGIN * k) * dpr;
      ctx.drawImage(rendered.canvas, dx, dy, rendered.canvas.width * k, rendered.canvas.height * k);
    },
  };
}
