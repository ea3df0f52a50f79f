// The rulers' ticks: a minor step of at least 5 px on screen, a major step of
// at least 40 px that the minor step divides, ticks over the visible range.
//
//   const ticks = rulerTicks(toDesign(v, {x: 0, y: 0}).x, toDesign(v, {x: w, y: 0}).x, v.scale);

export const RULER_PX = 22;
const MINOR_STEPS = [1, 5, 10, 50];
const MAJOR_STEPS = [5, 10, 50, 100, 500, 1000];

export interface RulerSteps {
  readonly minor: number;
  readonly major: number;
}

export function rulerSteps(scale: number): RulerSteps {
  const minor = MINOR_STEPS.find((s) => s * scale >= 5) ?? 50;
  const major = MAJOR_STEPS.find((s) => s % minor === 0 && s * scale >= 40) ?? 1000;
  return { minor, major };
}

export interface RulerTick {
  readonly mm: number;
  /** Position along the ruler in pixels, from its start (or its far end when reversed). */
  readonly px: number;
  readonly major: boolean;
}

/**
 * Ticks from `fromMm` to `toMm` (inclusive within 1e-9) at scale pixels per
 * millimetre; px counts from the ruler's start at fromMm, or from its far end
 * (lengthPx) when the ruler runs reversed.
 */
export function rulerTicks(fromMm: number, toMm: number, scale: number, reversed = false, lengthPx = (toMm - fromMm) * scale): RulerTick[] {
  const { minor, major } = rulerSteps(scale);
  const lo = Math.min(fromMm, toMm);
  const hi = Math.max(fromMm, toMm);
  const every = Math.round(major / minor);
  const ticks: RulerTick[] = [];
  for (let i = Math.ceil(lo / minor - 1e-9); i * minor <= hi + 1e-9; i++) {
    const mm = i * minor;
    const along = (mm - fromMm) * scale;
    ticks.push({ mm, px: reversed ? lengthPx - along : along, major: i % every === 0 });
  }
  return ticks;
}
