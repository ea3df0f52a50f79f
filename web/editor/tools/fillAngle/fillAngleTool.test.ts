import { beforeAll, describe, expect, it } from 'vitest';
import type { FillParams } from '../../../document/model/params';
import { square, useTestEngine } from '../../../document/testing/fixtures';
import { toolHarness } from '../testing';

beforeAll(useTestEngine);

const linesOf = (h: ReturnType<typeof toolHarness>) => (h.objects()[0]!.params as FillParams).fillAngleLines ?? [];

describe('fill-angle lines', () => {
  it('a drag adds a line to the fill in one undo step; two clicks add another; an end point drags', () => {
    const h = toolHarness('fillAngle', [square('f', 0, 0, 20)], { selection: ['f'] });
    h.drag({ x: 2, y: 2 }, { x: 18, y: 10 });
    expect(linesOf(h)).toEqual([{ start: { x: 2, y: 2 }, end: { x: 18, y: 10 } }]);
    expect(h.steps()).toBe(1);
    h.down(2, 15);
    h.up(2, 15);
    expect(h.machine.path).toBe('fillAngle.secondClick');
    h.down(18, 15);
    expect(linesOf(h)).toHaveLength(2);
    h.drag({ x: 18, y: 10 }, { x: 18, y: 4 });
    expect(linesOf(h)[0]!.end).toEqual({ x: 18, y: 4 });
    expect(h.steps()).toBe(3);
  });

  it.each([
    ['no fill selected', [], 'fillAngle.needSelection'],
    ['two fills selected', ['a', 'b'], 'fillAngle.singleOnly'],
  ])('%s: refused with its message', (_name, selection, key) => {
    const h = toolHarness('fillAngle', [square('a', 0, 0), square('b', 20, 0)], { selection });
    h.drag({ x: 2, y: 2 }, { x: 8, y: 8 });
    expect(h.steps()).toBe(0);
    expect(h.host.overlay.get().hint?.key).toBe(key);
  });
});
