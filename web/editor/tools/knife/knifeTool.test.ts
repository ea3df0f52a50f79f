import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { generateShapePath } from '../../../document/generators/shapes';
import { object, rectPath, square, useTestEngine } from '../../../document/testing/fixtures';
import { toolHarness } from '../testing';
import { KNIFE_HOLD_MS } from './knifeContext';

beforeAll(useTestEngine);
afterEach(() => vi.useRealTimers());

describe('knife tool', () => {
  it('a stroke across a square cuts it in two, one undo step', () => {
    const h = toolHarness('knife', [square('s', 0, 0, 10, { name: 'Square' })]);
    h.drag({ x: -5, y: 4 }, { x: 15, y: 6 }, {}, 10);
    expect(h.objects().map((o) => o.name)).toEqual(['Square 1', 'Square 2']);
    expect(h.steps()).toBe(1);
    expect(h.machine.path).toBe('knife.idle');
    h.host.store.undo();
    expect(h.objects().map((o) => o.id)).toEqual(['s']);
  });

  it('a stroke that crosses nothing changes nothing and shows the hint', () => {
    const h = toolHarness('knife', [square('s', 0, 0, 10)]);
    h.drag({ x: 20, y: 20 }, { x: 40, y: 25 });
    expect(h.steps()).toBe(0);
    expect(h.host.overlay.get().hint?.key).toBe('knife.needCross');
  });

  it('two clicks without dragging cut straight', () => {
    const h = toolHarness('knife', [square('s', 0, 0, 10)]);
    h.down(-5, 5);
    h.up(-5, 5);
    expect(h.machine.path).toBe('knife.secondClick');
    h.move(15, 5);
    expect(h.host.overlay.get().knife).toEqual([
      { x: -5, y: 5 },
      { x: 15, y: 5 },
    ]);
    h.down(15, 5);
    expect(h.objects()).toHaveLength(2);
  });

  it('holding still for 450 ms straightens the stroke from its first point', () => {
    vi.useFakeTimers();
    // A wiggle that crosses the square twice would give three pieces; held straight it gives two.
    const h = toolHarness('knife', [square('s', 0, 0, 10)]);
    h.down(-5, 2);
    h.move(5, 12);
    h.move(15, 2);
    vi.advanceTimersByTime(KNIFE_HOLD_MS + 1);
    expect(h.host.overlay.get().hint?.key).toBe('knife.straight');
    h.up(15, 2);
    expect(h.objects()).toHaveLength(2);
  });

  it('the armed knife path: a click on a circle cuts the rectangle under it into numbered pieces', () => {
    const circle = object('c', generateShapePath('ellipse', { x: 15, y: 5, w: 10, h: 10 }));
    const h = toolHarness('knife', [object('r', rectPath(0, 0, 40, 20), { name: 'Rect' }), circle], { view: { pendingKnifePath: true } });
    h.down(15, 10);
    expect(
      h
        .objects()
        .map((o) => o.name)
        .sort(),
    ).toEqual(['Rect 1', 'Rect 2', 'c']);
    expect(h.host.overlay.get().hint).toMatchObject({ key: 'editor.knifePath.doneOne' });
  });
});
