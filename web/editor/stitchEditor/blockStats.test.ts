import { describe, expect, it } from 'vitest';
import { emptyStats, type StitchPlan } from '../../engine/plan';
import { planThreadPerColor } from './blockStats';

describe('the thread per colour of a plan', () => {
  it("shares the thread out by each colour's sewn length, threads of one colour together, jumps left out", () => {
    const plan = {
      stitches: [
        { x: 0, y: 0, cmd: 'stitch' },
        { x: 3, y: 0, cmd: 'stitch' },
        { x: 3, y: 10, cmd: 'jump' },
        { x: 3, y: 10, cmd: 'colorChange' },
        { x: 3, y: 10, cmd: 'stitch' },
        { x: 3, y: 11, cmd: 'stitch' },
        { x: 3, y: 11, cmd: 'colorChange' },
        { x: 3, y: 11, cmd: 'stitch' },
        { x: 3, y: 13, cmd: 'stitch' },
        { x: 3, y: 13, cmd: 'end' },
      ],
      threadOrder: [
        { id: 'r', hex: '#CC0000', name: 'Red' },
        { id: 'b', hex: '#0000cc', name: 'Blue' },
        { id: 'r2', hex: '#cc0000', name: 'Red again' },
      ],
      stats: { ...emptyStats(), threadMm: 12000 },
    } as StitchPlan;
    // Red sews 3 + 2 mm, blue 1 mm: 10 m and 2 m of the 12 m.
    expect(planThreadPerColor(plan)).toEqual([
      { hex: '#cc0000', meters: 10 },
      { hex: '#0000cc', meters: 2 },
    ]);
    expect(planThreadPerColor({ ...plan, stitches: [] })).toEqual([]);
  });
});
