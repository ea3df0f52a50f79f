// A satin width profile from pen pressure: the pressure resampled along the
// stroke, scaled to the set width (at least 1 mm), smoothed forwards and
// backwards, then reduced to at most 32 points that keep every sample within
// 0.08 mm of the profile.
import type { Point } from '../../../document/model';
import type { WidthStop } from '../../../document/model/params';

export const MAX_PROFILE_POINTS = 32;
const STEP_MM = 0.2;
const SMOOTH_MM = 0.35;
const KEEP_MM = 0.08;

function cumulative(points: readonly Point[]): number[] {
  const cum = [0];
  for (let i = 1; i < points.length; i++) cum.push(cum[i - 1]! + Math.hypot(points[i]!.x - points[i - 1]!.x, points[i]!.y - points[i - 1]!.y));
  return cum;
}

/** The pressure at arc length s, interpolated between samples. */
function pressureAt(cum: readonly number[], pressures: readonly number[], s: number): number {
  let i = 1;
  while (i < cum.length - 1 && cum[i]! < s) i++;
  const len = cum[i]! - cum[i - 1]!;
  const u = len > 0 ? Math.min(1, Math.max(0, (s - cum[i - 1]!) / len)) : 0;
  return pressures[i - 1]! + (pressures[i]! - pressures[i - 1]!) * u;
}

export function pressureWidthProfile(points: readonly Point[], pressures: readonly number[], widthMm: number): WidthStop[] | null {
  if (points.length < 2 || pressures.length !== points.length) return null;
  const cum = cumulative(points);
  const length = cum.at(-1)!;
  if (!(length > 0)) return null;
  const steps = Math.max(2, Math.min(512, Math.ceil(length / STEP_MM)));
  const raw = Array.from({ length: steps + 1 }, (_, k) => Math.max(1, widthMm * pressureAt(cum, pressures, (length * k) / steps)));
  const keep = Math.exp(-(length / steps) / SMOOTH_MM);
  const forward = [...raw];
  for (let k = 1; k <= steps; k++) forward[k] = keep * forward[k - 1]! + (1 - keep) * raw[k]!;
  const backward = [...raw];
  for (let k = steps - 1; k >= 0; k--) backward[k] = keep * backward[k + 1]! + (1 - keep) * raw[k]!;
  const widths = raw.map((w, k) => (k === 0 || k === steps ? w : (forward[k]! + backward[k]!) / 2));
  const kept = [0, steps];
  for (let round = 0; round < MAX_PROFILE_POINTS - 2; round++) {
    let worst = -1,
      worstErr = KEEP_MM;
    for (let j = 0; j < kept.length - 1; j++) {
      const a = kept[j]!,
        b = kept[j + 1]!;
      for (let k = a + 1; k < b; k++) {
        const lin = widths[a]! + ((widths[b]! - widths[a]!) * (k - a)) / (b - a);
        const err = Math.abs(widths[k]! - lin);
        if (err > worstErr) [worst, worstErr] = [k, err];
      }
    }
    if (worst < 0) break;
    kept.push(worst);
    kept.sort((x, y) => x - y);
  }
  return kept.map((k) => ({ position: k / steps, widthMm: Math.min(8, widths[k]!) }));
}
