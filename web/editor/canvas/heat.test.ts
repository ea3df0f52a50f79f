import { beforeAll, describe, expect, it } from 'vitest';
import { loadTestEngine } from '../../document/testing/engine';
import type { EngineModule } from '../../engine/engine';
import { engineDefaults, snapOf } from '../../engine/defaults';
import type { StitchPlan } from '../../engine/plan';
import { heatCells, heatColor, heatInWorker } from './heat';

let engine: EngineModule;
beforeAll(async () => {
  engine = await loadTestEngine();
});

const planOf = (n: number): StitchPlan => ({
  stitches: Array.from({ length: n }, (_, i) => ({ x: i % 2 ? 5 : 0, y: 0, cmd: 'stitch' as const })),
  threadOrder: [],
  stopHints: [],
  stats: {} as StitchPlan['stats'],
});

describe('density heat', () => {
  it('7,999 stitches on the page thread, 8,000 in the worker', async () => {
    let asked = 0;
    const deps = {
      compute: { requestPlanHeat: () => (asked++, { promise: Promise.resolve(new Map([['0|0', 1]])), release: () => undefined }) },
      engine: () => engine,
      snapshot: () => snapOf(engineDefaults),
    };
    expect(heatInWorker(planOf(7999))).toBe(false);
    const small = planOf(7999);
    const cells = await heatCells(small, deps).promise;
    expect(asked).toBe(0);
    // 7,998 passes over a 5 mm line: the inner cells see 3 mm per pass.
    expect(Math.max(...cells.values())).toBeCloseTo((7998 * 3) / 9, 6);
    expect(await heatCells(small, deps).promise).toBe(cells); // cached on the plan
    await heatCells(planOf(8000), deps).promise;
    expect(asked).toBe(1);
  });

  it.each([
    { d: 0, hsla: [120, 90, 48, 0.18] },
    { d: 4.2, hsla: [120, 90, 48, 0.32] },
    { d: 6.3, hsla: [87.5, 90, 48, 0.385] },
    { d: 25.2, hsla: [0, 90, 48, 0.7] },
    { d: 100, hsla: [0, 90, 28, 0.82] },
  ])('density $d is coloured $hsla', ({ d, hsla }) => {
    heatColor(d).forEach((v, i) => expect(v).toBeCloseTo(hsla[i]!, 6));
  });
});
