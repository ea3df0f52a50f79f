import { describe, expect, it } from 'vitest';
import type { DesignObject } from '../../document/model';
import { setPlanOwners, type StitchPlan } from '../../engine/plan';
import { measuredShift, ownedStats } from './compensatedPlan';

const stitch = (cmd: string, x: number, y: number) => ({ cmd, x, y });
function planOf(report?: unknown): StitchPlan {
  const plan = {
    stitches: [stitch('stitch', 0, 0), stitch('stitch', 4, 2), stitch('jump', 50, 50), stitch('stitch', 10, 10), stitch('stitch', 12, 15)],
    threadOrder: [],
    stopHints: [],
    stats: {},
    ...(report !== undefined && { positionCompensation: report }),
  } as unknown as StitchPlan;
  setPlanOwners(plan, [
    { start: 0, end: 3, objectId: 'a' },
    { start: 3, end: 5, objectId: 'b' },
  ]);
  return plan;
}
const obj = (id: string, mode = 'fill') => ({ id, params: { mode } }) as unknown as DesignObject;

describe('the compensated plan in the status bar and position panel', () => {
  it.each([
    ['one object, its jump left out', new Set(['a']), { stitches: 2, bounds: { minX: 0, minY: 0, maxX: 4, maxY: 2 } }],
    ['all objects', null, { stitches: 4, bounds: { minX: 0, minY: 0, maxX: 12, maxY: 15 } }],
  ])('counts and bounds the stitches of %s', (_name, ids, expected) => expect(ownedStats(planOf(), ids)).toEqual(expected));

  it.each([
    ['a moved object', obj('a'), 0.42],
    ['an object the report does not list', obj('b'), 0],
    ['an appliqué, left out for manufacturing', obj('a', 'applique'), null],
  ])('measures the shift of %s', (_name, o, expected) => {
    expect(measuredShift(planOf({ objects: [{ objectId: 'a', maxShiftMm: 0.42 }] }), o)).toBe(expected);
  });

  it('measures nothing without a compensation report', () => expect(measuredShift(planOf(), obj('a'))).toBeNull());
});
