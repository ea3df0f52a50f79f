// The canvas's fit and zoom rules: what happens to the view when the stage
// resizes, the hoop or rotation changes, a tab is switched, a fit key is
// pressed, the view is rotated, the wheel turns or the user pans (two fingers
// pinch through the touch gestures). Each rule is a pure function from the
// view's values to the action the canvas applies to the view state.
//
//   const action = onStageResize(view, hoop, before, after);
//   applyFitAction(viewState, action);

import type { DesignObject, Path } from '../../document/model';
import type { ViewState } from './viewState';
import { clampZoom, fitBounds, fitHoop, rotatedSize, zoomAt, type Point, type Viewport } from './viewport';

export interface Size {
  readonly w: number;
  readonly h: number;
}

export interface HoopSize {
  readonly widthMm: number;
  readonly heightMm: number;
}

export interface Bounds {
  readonly minX: number;
  readonly minY: number;
  readonly maxX: number;
  readonly maxY: number;
}

/** What the canvas does to the view state. */
export type FitAction =
  | { readonly kind: 'apply'; readonly viewport: Viewport; readonly fitScale: number }
  | { readonly kind: 'fitScale'; readonly fitScale: number }
  | { readonly kind: 'user'; readonly viewport: Viewport; readonly fitScale: number }
  /** The view moved without becoming (or ceasing to be) the user's own. */
  | { readonly kind: 'shift'; readonly viewport: Viewport; readonly fitScale: number }
  | { readonly kind: 'none' };

export function applyFitAction(view: Pick<ViewState, 'applyFit' | 'setFitScale' | 'setViewport'>, a: FitAction): void {
  if (a.kind === 'apply') view.applyFit(a.viewport, a.fitScale);
  else if (a.kind === 'fitScale') view.setFitScale(a.fitScale);
  else if (a.kind === 'user' || a.kind === 'shift') {
    view.setFitScale(a.fitScale);
    view.setViewport(a.viewport, a.kind === 'user');
  }
}

/** The hoop fitted to the stage as it stands unrotated under q quarter turns. */
export function hoopFit(hoop: HoopSize, stage: Size, q: number): Viewport {
  const s = rotatedSize(stage.w, stage.h, q);
  return fitHoop(hoop.widthMm, hoop.heightMm, s.w, s.h);
}

export interface StageState {
  readonly stage: Size;
  readonly window: Size;
  readonly quarters: number;
}

/** Rule 1: the stage changed size. */
export function onStageResize(
  view: { readonly viewport: Viewport; readonly userView: boolean },
  hoop: HoopSize,
  before: StageState,
  after: StageState,
): FitAction {
  const fit = hoopFit(hoop, after.stage, after.quarters);
  const sameRotation = before.quarters === after.quarters;
  const sameWindow = before.window.w === after.window.w && before.window.h === after.window.h;
  if (sameRotation && (sameWindow || view.userView)) {
    const from = rotatedSize(before.stage.w, before.stage.h, before.quarters);
    const to = rotatedSize(after.stage.w, after.stage.h, after.quarters);
    const v = view.viewport;
    const shifted = { scale: v.scale, tx: v.tx + (to.w - from.w) / 2, ty: v.ty + (to.h - from.h) / 2 };
    return { kind: 'shift', viewport: shifted, fitScale: fit.scale };
  }
  if (view.userView) return { kind: 'fitScale', fitScale: fit.scale };
  return { kind: 'apply', viewport: fit, fitScale: fit.scale };
}

/** Rules 2, 3 and 5: the hoop or rotation changed, a tab was switched, the view was rotated. */
export function onHoopOrRotation(userView: boolean, hoop: HoopSize, stage: Size, quarters: number, force = false): FitAction {
  const fit = hoopFit(hoop, stage, quarters);
  if (userView && !force) return { kind: 'fitScale', fitScale: fit.scale };
  return { kind: 'apply', viewport: fit, fitScale: fit.scale };
}

/** Rule 5: the rotate button's next quarter turns. */
export const nextQuarters = (q: number): number => (q + 3) % 4;

/** The extent of a path's anchors and handles (the curve lies inside it). */
export function pathExtent(path: Path): Bounds | null {
  let b: Bounds | null = null;
  const add = (p: Point | null | undefined) => {
    if (!p) return;
    b = b
      ? { minX: Math.min(b.minX, p.x), minY: Math.min(b.minY, p.y), maxX: Math.max(b.maxX, p.x), maxY: Math.max(b.maxY, p.y) }
      : { minX: p.x, minY: p.y, maxX: p.x, maxY: p.y };
  };
  for (const sp of path.subpaths) for (const a of sp.anchors) [a.p, a.hIn, a.hOut].forEach(add);
  return b;
}

export function unionBounds(list: readonly (Bounds | null)[]): Bounds | null {
  let u: Bounds | null = null;
  for (const b of list) {
    if (!b) continue;
    u = u ? { minX: Math.min(u.minX, b.minX), minY: Math.min(u.minY, b.minY), maxX: Math.max(u.maxX, b.maxX), maxY: Math.max(u.maxY, b.maxY) } : b;
  }
  return u;
}

const hoopRect = (h: HoopSize): Bounds => ({ minX: -h.widthMm / 2, minY: -h.heightMm / 2, maxX: h.widthMm / 2, maxY: h.heightMm / 2 });

/** Rule 4, key "0": the hoop (or the multi-hoop frames' extent) and all objects fitted; the fit scale from the hoop. */
export function fitAll(objects: readonly DesignObject[], hoop: HoopSize, stage: Size, quarters: number, frames?: Bounds | null): FitAction {
  const s = rotatedSize(stage.w, stage.h, quarters);
  const e = unionBounds([frames ?? hoopRect(hoop), ...objects.map((o) => pathExtent(o.path))])!;
  return { kind: 'apply', viewport: fitBounds(e.minX, e.minY, e.maxX, e.maxY, s.w, s.h), fitScale: hoopFit(hoop, stage, quarters).scale };
}

/** Rule 4, key "F": the selected unlocked objects fitted, the zoom clamped; a user view. Nothing without such objects. */
export function fitSelection(selected: readonly DesignObject[], hoop: HoopSize, stage: Size, quarters: number): FitAction {
  const e = unionBounds(selected.filter((o) => !o.locked).map((o) => pathExtent(o.path)));
  if (!e) return { kind: 'none' };
  const s = rotatedSize(stage.w, stage.h, quarters);
  const fitScale = hoopFit(hoop, stage, quarters).scale;
  const v = fitBounds(e.minX, e.minY, e.maxX, e.maxY, s.w, s.h);
  const scale = clampZoom(v.scale, fitScale);
  const cx = (e.minX + e.maxX) / 2;
  const cy = (e.minY + e.maxY) / 2;
  return { kind: 'user', viewport: { scale, tx: s.w / 2 - cx * scale, ty: s.h / 2 - cy * scale }, fitScale };
}

export interface KeyContext {
  readonly typing: boolean;
  readonly dialogOpen: boolean;
  readonly stitchOutActive: boolean;
}

/** Rule 4: the fit keys act only unmodified, not on repeat, and not while typing, in a dialog or the stitch-out stage. */
export function fitKeyOf(e: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'repeat'>, ctx: KeyContext): 'all' | 'selection' | null {
  if (e.ctrlKey || e.metaKey || e.altKey || e.repeat || ctx.typing || ctx.dialogOpen || ctx.stitchOutActive) return null;
  if (e.key === '0') return 'all';
  if (e.key === 'f' || e.key === 'F') return 'selection';
  return null;
}

/** Rule 6: wheel events of one animation frame zoom a pending viewport, applied once per frame. */
export class WheelAccumulator {
  private pending: Viewport | null = null;

  add(current: Viewport, pointPx: Point, deltaY: number, fitScale: number): void {
    this.pending = zoomAt(this.pending ?? current, pointPx, Math.exp(-deltaY * 0.0015), fitScale);
  }

  /** The frame's viewport, once; null when no wheel turned. */
  take(): Viewport | null {
    const v = this.pending;
    this.pending = null;
    return v;
  }
}

/** Rule 8: the translation follows the pointer from the pan's start. */
export const panTo = (start: Viewport, startPointer: Point, pointer: Point): Viewport => ({
  scale: start.scale,
  tx: start.tx + pointer.x - startPointer.x,
  ty: start.ty + pointer.y - startPointer.y,
});
