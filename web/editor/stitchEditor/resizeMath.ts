// The resize dialog's arithmetic: the size fields and the scale field move
// together (with or without the aspect lock), each factor stays at least
// 0.05, and the density the blocks would have after a plain stretch is
// predicted from their thread over their box, as the statistics show it.
//
//   const f = factorsFromWidth(original, 30, true);     // {fx, fy}
//   const d = predictedDensity(stats, f);                // {band, spacingMm} or null
import type { PlanStats } from '../../document/stitchFiles/stitchBlocks';
import { densityOf, type Density } from '../stitchview/stitchClasses';

export const MIN_FACTOR = 0.05;
/** Below this difference from 1 a factor counts as unchanged. */
export const FACTOR_EPSILON = 1e-4;

export interface Size {
  readonly w: number;
  readonly h: number;
}
export interface Factors {
  readonly fx: number;
  readonly fy: number;
}

const atLeast = (f: number) => (Number.isFinite(f) ? Math.max(MIN_FACTOR, f) : 1);

export function factorsFromWidth(original: Size, width: number, locked: boolean, current: Factors): Factors {
  const fx = atLeast(width / original.w);
  return { fx, fy: locked ? fx : current.fy };
}

export function factorsFromHeight(original: Size, height: number, locked: boolean, current: Factors): Factors {
  const fy = atLeast(height / original.h);
  return { fx: locked ? fy : current.fx, fy };
}

export const factorsFromScale = (percent: number): Factors => ({ fx: atLeast(percent / 100), fy: atLeast(percent / 100) });

export const changes = (f: Factors) => Math.abs(f.fx - 1) > FACTOR_EPSILON || Math.abs(f.fy - 1) > FACTOR_EPSILON;

/**
 * The density after stretching by the factors: the thread grows by the
 * factors' geometric mean, the box by their product.
 */
export function predictedDensity(stats: PlanStats, f: Factors): Density | null {
  const mean = Math.sqrt(f.fx * f.fy);
  const cx = (stats.minX + stats.maxX) / 2;
  const cy = (stats.minY + stats.maxY) / 2;
  return densityOf({
    ...stats,
    minX: cx + (stats.minX - cx) * f.fx,
    maxX: cx + (stats.maxX - cx) * f.fx,
    minY: cy + (stats.minY - cy) * f.fy,
    maxY: cy + (stats.maxY - cy) * f.fy,
    threadMm: stats.threadMm * mean,
  });
}

/** Enlarging loosens the stitches noticeably: the mean factor above 1.05 and the band falls to "low" from a higher one. */
export function loosens(stats: PlanStats, f: Factors): boolean {
  const before = densityOf(stats);
  const after = predictedDensity(stats, f);
  return Math.sqrt(f.fx * f.fy) > 1.05 && !!before && before.band !== 'low' && after?.band === 'low';
}
