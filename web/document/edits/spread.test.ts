import { beforeAll, describe, expect, it } from 'vitest';
import { spreadObjects, spreadOffsets, spreadPlan } from './spread';
import { firstPoints, projectWith, square, useTestEngine } from '../testing/fixtures';

beforeAll(useTestEngine);

describe('spread', () => {
  const p = () =>
    projectWith([
      square('a', -20, -5),
      square('b', 10, -5, 10, { groupId: 'g' }),
      square('c', 20, -5, 10, { groupId: 'g' }),
      square('l', 0, 30, 5, { locked: true }),
    ]);

  it('joins groups into units and skips units with a locked object', () => {
    const plan = spreadPlan(p(), []);
    expect(plan.units.map((u) => u.ids)).toEqual([['a'], ['b', 'c']]);
    expect(plan.skipped.map((u) => u.ids)).toEqual([['l']]);
    expect(plan.center).toEqual({ x: 5, y: 0 });
    expect(plan.maxPercent).toBeGreaterThan(0);
  });

  it('moves each unit away from the common centre by the percentage', () => {
    const { deltas } = spreadOffsets(spreadPlan(p(), []), 50);
    expect(deltas.get('a')).toEqual({ x: -10, y: 0 });
    const r = spreadObjects(p(), [], 50)!;
    expect(firstPoints(r.objects[1]!)[0]).toEqual({ x: 17.5, y: -5 });
    expect(firstPoints(r.objects[3]!)[0]).toEqual({ x: 0, y: 30 });
    expect(spreadObjects(p(), ['a'], 50)).toBeNull();
  });

  it('reports maxPercent 0 when the units already touch the widened hoop area', () => {
    // The 100 mm hoop widened by its larger side reaches ±150 mm; each square just touches that edge from outside.
    const edge = projectWith([square('left', -160, -5), square('right', 150, -5)]);
    const plan = spreadPlan(edge, []);
    expect(plan.maxPercent).toBe(0);
    expect(spreadOffsets(plan, 50).deltas.size).toBe(0);
  });
});
