import { describe, expect, it } from 'vitest';
import { compensatedObjects, shiftArrow } from './positionComparison';

describe('the position comparison', () => {
  const view = { scale: 4, tx: 100, ty: 50 };

  it('draws a 20 px shaft from the unmoved point in the shift direction, barbs of 5 px at 0.5 rad', () => {
    const arrow = shiftArrow({ x: 0, y: 0 }, { x: 0.3, y: 0 }, view)!;
    expect(arrow.shaft[0]).toEqual({ x: 100, y: 50 });
    expect(arrow.shaft[1].x).toBeCloseTo(120);
    expect(arrow.shaft[1].y).toBeCloseTo(50);
    for (const [b, side] of [
      [arrow.barbs[0], 1],
      [arrow.barbs[1], -1],
    ] as const) {
      expect(b.x).toBeCloseTo(120 - 5 * Math.cos(0.5));
      expect(b.y).toBeCloseTo(50 - side * 5 * Math.sin(0.5));
    }
    // The shaft's length does not follow the shift's size or the zoom.
    const long = shiftArrow({ x: 0, y: 0 }, { x: 0, y: 2 }, { ...view, scale: 40 })!;
    expect(long.shaft[1].y - long.shaft[0].y).toBeCloseTo(20);
  });

  it('draws nothing for shifts under 1e-4 mm', () => {
    expect(shiftArrow({ x: 1, y: 1 }, { x: 1 + 5e-5, y: 1 }, view)).toBeNull();
    expect(shiftArrow({ x: 1, y: 1 }, { x: 1 + 2e-4, y: 1 }, view)).not.toBeNull();
  });

  it("reads the report's moved objects and leaves out malformed entries", () => {
    const report = {
      modelVersion: 1,
      objects: [
        { objectId: 'a', maxShiftMm: 0.2, from: { x: 0, y: 0 }, to: { x: 0.2, y: 0 }, bounds: null },
        { objectId: 'b', from: { x: 0, y: Number.NaN }, to: { x: 0, y: 0 } },
        { from: { x: 0, y: 0 }, to: { x: 1, y: 0 } },
        null,
      ],
    };
    expect(compensatedObjects(report).map((o) => o.objectId)).toEqual(['a']);
    for (const bad of [null, undefined, 7, { objects: 'x' }]) expect(compensatedObjects(bad)).toEqual([]);
  });
});
