import { describe, expect, it } from 'vitest';
import { rulerSteps, rulerTicks } from './rulers';

describe('rulers', () => {
  it.each([
    { scale: 20, minor: 1, major: 5 },
    { scale: 4, minor: 5, major: 10 },
    { scale: 1, minor: 5, major: 50 },
    { scale: 0.3, minor: 50, major: 500 },
    { scale: 0.01, minor: 50, major: 1000 },
  ])('steps at $scale px/mm: minor $minor, major $major', ({ scale, minor, major }) => {
    expect(rulerSteps(scale)).toEqual({ minor, major });
  });

  it('ticks cover the range inclusively, majors every major step', () => {
    const ticks = rulerTicks(-10, 10, 4);
    expect(ticks.map((t) => t.mm)).toEqual([-10, -5, 0, 5, 10]);
    expect(ticks.filter((t) => t.major).map((t) => t.mm)).toEqual([-10, 0, 10]);
    expect(ticks[0]!.px).toBe(0);
    expect(ticks[4]!.px).toBe(80);
  });

  it('a reversed ruler measures from its far end', () => {
    const ticks = rulerTicks(0, 10, 4, true, 40);
    expect(ticks.map((t) => t.px)).toEqual([40, 20, 0]);
  });
});
