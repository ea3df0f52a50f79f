// The thread look's fixed values and the screen-dependent thread size: below
// 1.15 device pixels a thread keeps that width and fades instead of
// thinning; twist and ply detail fade in from 1.2 to 3.7 px, fibres and
// glints from 8 to 30 px.

/** Diameter of one thread in design millimetres (shared with the stitch engine). */
export const THREAD_WIDTH_MM = 0.4;
export const PLIES = 2;
export const THREAD_HEIGHT = 0.45;
export const TWIST_MM = 2.5;
export const PLY_OFFSET = 0.38;
export const GLOSS = 0.5;
export const LIGHT: readonly [number, number, number] = [-0.42, -0.44, 0.92];
export const REFERENCE_WIDTH_PX = 1.15;

export interface ThreadSize {
  /** Drawn width in device pixels. */
  readonly width: number;
  readonly coverage: number;
  readonly fine: number;
  readonly detail: number;
}

const clamp01 = (v: number) => Math.min(1, Math.max(0, v));

/** The thread's drawn size at `scale` CSS pixels per millimetre and the device pixel ratio. */
export function threadSize(scale: number, dpr: number): ThreadSize {
  const b = THREAD_WIDTH_MM * scale * dpr;
  return {
    width: Math.max(b, REFERENCE_WIDTH_PX),
    coverage: Math.min(1, b / REFERENCE_WIDTH_PX),
    fine: clamp01((b - 1.2) / 2.5),
    detail: clamp01((b - 8) / 22),
  };
}
