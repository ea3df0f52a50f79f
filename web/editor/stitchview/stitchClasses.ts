// What the stitch view knows of a plan: each command's kind and colour index,
// and the density figure of the plan's stats.
import type { PlanStats, StitchPlan } from '../../engine/plan';

export type StitchKind = 'stitch' | 'jump' | 'none';

export interface StitchClasses {
  readonly kind: readonly StitchKind[];
  /** Colour changes at or before each index. */
  readonly color: Uint32Array;
}

export function classifyStitches(plan: StitchPlan): StitchClasses {
  const s = plan.stitches;
  const kind: StitchKind[] = new Array(s.length);
  const color = new Uint32Array(s.length);
  let c = 0;
  for (let i = 0; i < s.length; i++) {
    const cmd = s[i]!.cmd;
    if (cmd === 'colorChange') c += 1;
    color[i] = c;
    kind[i] = cmd === 'stitch' && i > 0 && s[i - 1]!.cmd === 'stitch' ? 'stitch' : cmd === 'jump' ? 'jump' : 'none';
  }
  return { kind, color };
}

export interface Density {
  readonly linesPerMm: number;
  readonly spacingMm: number;
  readonly band: 'high' | 'medium' | 'low';
}

/** Lines per millimetre from the thread over the bounds' area; none without area, stitches or thread. */
export function densityOf(stats: PlanStats): Density | null {
  const area = (stats.maxX - stats.minX) * (stats.maxY - stats.minY);
  if (!(area > 0) || !(stats.stitchCount > 0) || !(stats.threadMm > 0)) return null;
  const linesPerMm = stats.threadMm / (1.25 * 1.15) / area;
  return { linesPerMm, spacingMm: 1 / linesPerMm, band: linesPerMm >= 2.5 ? 'high' : linesPerMm >= 1.2 ? 'medium' : 'low' };
}

/** A view zoom clamped to 0.5..16; a non-finite zoom is 1. */
export const clampViewZoom = (zoom: number): number => (Number.isFinite(zoom) ? Math.min(16, Math.max(0.5, zoom)) : 1);
