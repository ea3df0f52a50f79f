import { describe, expect, it } from 'vitest';
import { ViewGesture } from './viewGesture';

const clamp = (z: number) => Math.min(16, Math.max(0.5, z));

describe('moving the preview with pointers', () => {
  it('drags with one pointer and ends when it lifts', () => {
    const g = new ViewGesture({ zoom: 2, panX: 10, panY: 0 }, clamp);
    g.down(1, { x: 0, y: 0 });
    expect(g.move(1, { x: 30, y: -5 })).toEqual({ zoom: 2, panX: 40, panY: -5 });
    expect(g.move(7, { x: 99, y: 99 })).toBeNull();
    expect(g.up(1)).toBe(true);
    expect(g.view).toEqual({ zoom: 2, panX: 40, panY: -5 });
  });

  it('pinches about the fingers midpoint, clamps the zoom, and carries on without a jump when one finger lifts', () => {
    const g = new ViewGesture({ zoom: 1, panX: 0, panY: 0 }, clamp);
    g.down(1, { x: -50, y: 0 });
    g.down(2, { x: 50, y: 0 });
    // The fingers spread to twice their distance about the centre: zoom 2, no pan.
    g.move(1, { x: -100, y: 0 });
    expect(g.move(2, { x: 100, y: 0 })).toEqual({ zoom: 2, panX: 0, panY: 0 });
    // With one finger left, the picture follows it from where the pinch left it.
    expect(g.up(1)).toBe(false);
    expect(g.move(2, { x: 110, y: 0 })).toEqual({ zoom: 2, panX: 10, panY: 0 });
    g.up(2);
    const h = new ViewGesture({ zoom: 8, panX: 0, panY: 0 }, clamp);
    h.down(1, { x: 0, y: 0 });
    h.down(2, { x: 10, y: 0 });
    expect(h.move(2, { x: 100, y: 0 })!.zoom).toBe(16);
  });
});
