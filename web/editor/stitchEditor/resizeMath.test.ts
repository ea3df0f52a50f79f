import { describe, expect, it } from 'vitest';
import type { PlanStats } from '../../document/stitchFiles/stitchBlocks';
import { changes, factorsFromHeight, factorsFromScale, factorsFromWidth, loosens, predictedDensity } from './resizeMath';

// A 20 x 10 mm fill sewn at 0.4 mm rows: 500 mm of rows per 200 mm² is 2.5 lines per mm.
const stats: PlanStats = {
  stitchCount: 1000,
  jumpCount: 0,
  trimCount: 0,
  colorChanges: 0,
  stops: 0,
  minX: 0,
  minY: 0,
  maxX: 20,
  maxY: 10,
  threadMm: 500 * 1.25 * 1.15,
  estMinutes: 1,
};

describe('resize arithmetic', () => {
  it('moves the size and scale fields together and keeps each factor at least 0.05', () => {
    const original = { w: 20, h: 10 };
    expect(factorsFromWidth(original, 40, true, { fx: 1, fy: 1 })).toEqual({ fx: 2, fy: 2 });
    expect(factorsFromHeight(original, 5, false, { fx: 2, fy: 2 })).toEqual({ fx: 2, fy: 0.5 });
    expect(factorsFromScale(1)).toEqual({ fx: 0.05, fy: 0.05 });
    expect(factorsFromWidth(original, 0.2, true, { fx: 1, fy: 1 }).fx).toBe(0.05);
    expect(changes({ fx: 1.00005, fy: 1 })).toBe(false);
  });

  it('predicts the density band after a stretch and warns when enlarging makes it loose', () => {
    expect(predictedDensity(stats, { fx: 1, fy: 1 })?.band).toBe('high');
    expect(predictedDensity(stats, { fx: 2, fy: 2 })).toMatchObject({ band: 'medium', spacingMm: expect.closeTo(0.8, 5) });
    expect(loosens(stats, { fx: 1.5, fy: 1.5 })).toBe(false);
    expect(loosens(stats, { fx: 2.5, fy: 2.5 })).toBe(true);
  });
});
