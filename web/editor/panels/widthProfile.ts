// The satin width-profile editor's rules: adding a point by a click, moving
// a point between its neighbours, and smoothing the whole profile while
// keeping at most as many points as it had.
//
//   addProfilePoint(profile, 0.5, 3.04);   // a point at 50 % of 3 mm, or null
//   smoothProfile(profile);                // the ends keep their widths
import type { WidthStop } from '../../document/model/params';

export const MAX_PROFILE_POINTS = 32;
export const MAX_WIDTH_MM = 8;
export const MIN_CLICK_WIDTH_MM = 1;
/** A click closer than this (as a fraction of the stroke) to an end or another point adds nothing. */
export const POINT_CLEARANCE = 0.01;
/** Inner points keep at least this far from their neighbours while dragged. */
export const NEIGHBOUR_GAP = 0.005;

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
const tenth = (v: number) => Math.round(v * 10) / 10;

/** The profile with a point at `position` (width rounded to 0.1 mm, 1..8), or null when too close to another or full. */
export function addProfilePoint(profile: readonly WidthStop[], position: number, widthMm: number, maxPoints = MAX_PROFILE_POINTS): WidthStop[] | null {
  if (profile.length >= maxPoints || !(position > 0 && position < 1)) return null;
  if (profile.some((s) => Math.abs(s.position - position) < POINT_CLEARANCE) || position < POINT_CLEARANCE || position > 1 - POINT_CLEARANCE) return null;
  const point = { position, widthMm: clamp(tenth(widthMm), MIN_CLICK_WIDTH_MM, MAX_WIDTH_MM) };
  return [...profile, point].sort((a, b) => a.position - b.position);
}

/** Point `index` moved: the ends stay at 0 and 1, inner points 0.005 clear of their neighbours; widths 0..8. */
export function moveProfilePoint(profile: readonly WidthStop[], index: number, position: number, widthMm: number): WidthStop[] {
  const last = profile.length - 1;
  const at = index === 0 ? 0 : index === last ? 1 : clamp(position, profile[index - 1]!.position + NEIGHBOUR_GAP, profile[index + 1]!.position - NEIGHBOUR_GAP);
  return profile.map((s, i) => (i === index ? { position: at, widthMm: clamp(widthMm, 0, MAX_WIDTH_MM) } : s));
}

/** Whether a dragged profile may be committed: 2..32 points, positions 0..1 in order, widths 0..8. */
export function validProfile(profile: readonly WidthStop[], maxPoints = MAX_PROFILE_POINTS): boolean {
  if (profile.length < 2 || profile.length > maxPoints) return false;
  return profile.every(
    (s, i) => s.position >= 0 && s.position <= 1 && s.widthMm >= 0 && s.widthMm <= MAX_WIDTH_MM && (i === 0 || s.position > profile[i - 1]!.position),
  );
}

/** Linear interpolation through the stops (positions in order). */
function linearAt(stops: readonly WidthStop[], t: number): number {
  if (t <= stops[0]!.position) return stops[0]!.widthMm;
  for (let i = 1; i < stops.length; i++) {
    const b = stops[i]!;
    if (t <= b.position) {
      const a = stops[i - 1]!;
      return b.position === a.position ? b.widthMm : a.widthMm + ((t - a.position) / (b.position - a.position)) * (b.widthMm - a.widthMm);
    }
  }
  return stops.at(-1)!.widthMm;
}

const SAMPLES = 513;
const SIGMA = 0.04;
const KERNEL_HALF = 62;
const TOLERANCE_MM = 0.12;

/**
 * The profile smoothed: sampled at 513 points (by `widthAt`), convolved with
 * a Gaussian of sigma 0.04 (62 samples each side; beyond the ends the curve
 * is mirrored about the end values), clamped to 0..8, then rebuilt from the
 * ends by adding the worst-fitting sample while it is off by more than
 * 0.12 mm, and dropping inner points whose removal keeps every sample within
 * 0.12 mm, best first; never more points than before. The ends keep their widths.
 */
export function smoothProfile(profile: readonly WidthStop[], widthAt: (t: number) => number = (t) => linearAt(profile, t)): WidthStop[] {
  if (profile.length < 2) return [...profile];
  const step = 1 / (SAMPLES - 1);
  const raw = Array.from({ length: SAMPLES }, (_, i) => widthAt(i * step));
  const first = raw[0]!;
  const last = raw[SAMPLES - 1]!;
  // Mirrored about the end values: w(-k) = 2 w(0) - w(k).
  const at = (i: number) => (i < 0 ? 2 * first - raw[-i]! : i >= SAMPLES ? 2 * last - raw[2 * (SAMPLES - 1) - i]! : raw[i]!);
  const weights = Array.from({ length: 2 * KERNEL_HALF + 1 }, (_, k) => Math.exp(-(((k - KERNEL_HALF) * step) ** 2) / (2 * SIGMA * SIGMA)));
  const total = weights.reduce((a, b) => a + b, 0);
  const smooth = raw.map((_, i) => clamp(weights.reduce((sum, w, k) => sum + w * at(i + k - KERNEL_HALF), 0) / total, 0, MAX_WIDTH_MM));
  const ends = { start: profile[0]!.widthMm, end: profile.at(-1)!.widthMm };
  smooth[0] = ends.start;
  smooth[SAMPLES - 1] = ends.end;

  const stopsOf = (idx: readonly number[]) => idx.map((i) => ({ position: i * step, widthMm: smooth[i]! }));
  const worst = (idx: readonly number[]) => {
    const stops = stopsOf(idx);
    let best = { i: -1, d: 0 };
    for (let i = 0; i < SAMPLES; i++) {
      const d = Math.abs(linearAt(stops, i * step) - smooth[i]!);
      if (d > best.d) best = { i, d };
    }
    return best;
  };
  let chosen = [0, SAMPLES - 1];
  while (chosen.length < profile.length) {
    const w = worst(chosen);
    if (w.d <= TOLERANCE_MM || chosen.includes(w.i)) break;
    chosen = [...chosen, w.i].sort((a, b) => a - b);
  }
  for (;;) {
    let drop: { at: number; d: number } | null = null;
    for (let k = 1; k < chosen.length - 1; k++) {
      const d = worst(chosen.filter((_, j) => j !== k)).d;
      if (d <= TOLERANCE_MM && (!drop || d < drop.d)) drop = { at: k, d };
    }
    if (!drop) break;
    chosen = chosen.filter((_, j) => j !== drop!.at);
  }
  return stopsOf(chosen).map((s) => ({ position: s.position, widthMm: Math.round(s.widthMm * 1000) / 1000 }));
}
