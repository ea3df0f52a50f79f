// Painting one frame of the live canvas onto its 2D target: the fill tints,
// then the GPU picture in ranges so that each textured appliqué's fabric lies
// over the stitches before it and under the ones after it. A finished frame
// (no spread preview) is kept as the "gl-picture" of its projection, so a
// redraw at an unchanged projection is a bitmap copy.
import type { DesignObject, PaletteEntry } from '../../document/model';
import type { DevicePart, StitchRenderer } from '../render/stitchRenderer';
import type { InstanceSet } from '../render/instanceSet';
import type { Viewport } from '../view/viewport';
import { isTexturedApplique, paintUnder } from './fabrics';
import { NO_DELTAS, offsetOf, type SpreadDeltas } from './spreadPreview';

export interface FrameInputs {
  readonly objects: readonly DesignObject[];
  readonly palette: readonly PaletteEntry[];
  readonly set: InstanceSet;
  readonly viewport: Viewport;
  readonly width: number;
  readonly height: number;
  readonly dpr: number;
  /** The spread preview's offsets of the tints and fabrics (the set is shifted already). */
  readonly deltas?: SpreadDeltas;
}

/** The key of a finished frame: the settings key, the projection and the size. */
export const projectionKey = (settingsKey: string, f: Pick<FrameInputs, 'viewport' | 'width' | 'height' | 'dpr'>): string =>
  `${settingsKey}|${f.viewport.scale}|${f.viewport.tx}|${f.viewport.ty}|${f.width}|${f.height}|${f.dpr}`;

/** The target's context scaled to design millimetres under the viewport. */
export function millimetreContext(target: HTMLCanvasElement, v: Viewport, dpr: number): CanvasRenderingContext2D {
  const ctx = target.getContext('2d')!;
  ctx.setTransform(v.scale * dpr, 0, 0, v.scale * dpr, v.tx * dpr, v.ty * dpr);
  return ctx;
}

/** Sizes the target's backing store (at least 1 x 1) and clears it. */
export function clearTarget(target: HTMLCanvasElement, width: number, height: number, dpr: number): void {
  const w = Math.max(1, Math.round(width * dpr));
  const h = Math.max(1, Math.round(height * dpr));
  if (target.width !== w) target.width = w;
  if (target.height !== h) target.height = h;
  const ctx = target.getContext('2d')!;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, w, h);
}

const painted = (objects: readonly DesignObject[]) => objects.filter((o) => o.visible && o.params.mode !== 'none');

/** Paints tints, stitches and fabrics of the frame; the renderer holds the set already. */
export function paintFrame(target: HTMLCanvasElement, renderer: StitchRenderer, f: FrameInputs): void {
  const v = f.viewport;
  const paint = paintTints(target, f);
  const textured = painted(f.objects).filter(isTexturedApplique);
  const ctx = target.getContext('2d')!;
  let drawn = 0;
  const stitchesUpTo = (end: number) => {
    if (end <= drawn) return;
    renderer.draw(v.scale, v.tx, v.ty, f.width, f.height, f.dpr, { start: drawn, count: end - drawn });
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(renderer.canvas, 0, 0);
    drawn = end;
  };
  for (const o of textured) {
    const range = f.set.ranges.get(o.id);
    if (range) stitchesUpTo(range.start);
    paint(millimetreContext(target, v, f.dpr), o);
  }
  stitchesUpTo(f.set.count);
}

/** Clears the target and paints the tints of the frame's objects but the fabrics; answers the painter of an object's tint or fabric. */
function paintTints(target: HTMLCanvasElement, f: FrameInputs): (ctx: CanvasRenderingContext2D, o: DesignObject) => void {
  clearTarget(target, f.width, f.height, f.dpr);
  const deltas = f.deltas ?? NO_DELTAS;
  const paint = (ctx: CanvasRenderingContext2D, o: DesignObject) => {
    const d = offsetOf(deltas, o.id);
    paintUnder(ctx, o, f.palette, f.viewport.scale, f.dpr, d.x, d.y);
  };
  const under = millimetreContext(target, f.viewport, f.dpr);
  for (const o of painted(f.objects)) if (!isTexturedApplique(o)) paint(under, o);
  return paint;
}

/** Whether the frame can be painted in bands: no fabric lies between its stitches. */
export const paintsInBands = (objects: readonly DesignObject[]): boolean => !painted(objects).some(isTexturedApplique);

/**
 * Paints one band of a frame without fabrics (device pixels, the bands taken
 * from the top): the first clears the target and paints every tint, each
 * lays the stitches over its own pixels. Once every band is in, the target
 * holds the very pixels `paintFrame` paints.
 */
export function paintFrameBand(target: HTMLCanvasElement, renderer: StitchRenderer, f: FrameInputs, band: DevicePart): void {
  if (band.y === 0) paintTints(target, f);
  const v = f.viewport;
  renderer.draw(v.scale, v.tx, v.ty, f.width, f.height, f.dpr, undefined, band);
  const ctx = target.getContext('2d')!;
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.beginPath();
  ctx.rect(band.x, band.y, band.w, band.h);
  ctx.clip();
  ctx.drawImage(renderer.canvas, 0, 0);
  ctx.restore();
}

/** A copy of the target: the frame kept for its projection. */
export function copyOf(target: HTMLCanvasElement): HTMLCanvasElement {
  const copy = target.ownerDocument.createElement('canvas');
  copy.width = target.width;
  copy.height = target.height;
  copy.getContext('2d')!.drawImage(target, 0, 0);
  return copy;
}
