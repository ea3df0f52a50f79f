import { describe, expect, it } from 'vitest';
import {
  clampZoom,
  fitBounds,
  fitHoop,
  frameToStage,
  keepVisible,
  rotateQuarter,
  rotatedSize,
  snapAngle45,
  snapDelta,
  snapPoint,
  toDesign,
  toScreen,
  zoomAt,
} from './viewport';

describe('viewport', () => {
  it('fits the hoop into the view with its centre in the middle', () => {
    expect(fitHoop(200, 100, 880, 480)).toEqual({ scale: 4, tx: 440, ty: 240 });
    // Views smaller than the margins keep 10 px; the scale never drops under 0.01.
    expect(fitHoop(100, 100, 20, 20).scale).toBeCloseTo(0.1);
    expect(fitHoop(1e6, 1e6, 100, 100).scale).toBe(0.01);
  });

  it('fits bounds of at least 1 mm with their centre in the middle', () => {
    const v = fitBounds(10, 20, 30, 60, 480, 480);
    expect(v.scale).toBe(10);
    expect(toScreen(v, { x: 20, y: 40 })).toEqual({ x: 240, y: 240 });
    expect(fitBounds(5, 5, 5, 5, 480, 480).scale).toBe(400);
  });

  it('clamps the zoom to 0.1 and 20 times the fit and keeps the pointed point', () => {
    expect(clampZoom(1000, 4)).toBe(80);
    expect(clampZoom(0.01, 4)).toBeCloseTo(0.4);
    const v = { scale: 4, tx: 100, ty: 50 };
    const pointer = { x: 317, y: 211 };
    const under = toDesign(v, pointer);
    for (const factor of [1.7, 0.3, 1e6, 1e-6]) {
      const z = zoomAt(v, pointer, factor, 4);
      expect(z.scale).toBe(clampZoom(4 * factor, 4));
      const p = toDesign(z, pointer);
      expect(p.x).toBeCloseTo(under.x, 9);
      expect(p.y).toBeCloseTo(under.y, 9);
    }
  });

  it('keepVisible keeps the very viewport inside the margin and re-centres outside it', () => {
    const v = { scale: 2, tx: 0, ty: 0 };
    expect(keepVisible(v, { x: 100, y: 100 }, 400, 400)).toBe(v);
    const moved = keepVisible(v, { x: 10, y: 10 }, 400, 400);
    expect(toScreen(moved, { x: 10, y: 10 })).toEqual({ x: 200, y: 200 });
    expect(moved.scale).toBe(2);
  });

  it('snaps to the centre lines within 0.5 mm and to the grid when asked', () => {
    expect(snapPoint({ x: 0.4, y: 0.6 })).toEqual({ x: 0, y: 0.6 });
    expect(snapPoint({ x: -0.5, y: 3.4 }, { grid: true })).toEqual({ x: 0, y: 3 });
    expect(snapPoint({ x: 0.4, y: 0.6 }, { axisMagnetMm: 0 })).toEqual({ x: 0.4, y: 0.6 });
    expect(snapDelta({ x: 1, y: 1 }, { x: -1.3, y: 2 })).toEqual({ x: 1.3, y: 1 });
  });

  it('snaps directions to 45 degrees at the same distance', () => {
    const s = snapAngle45({ x: 0, y: 0 }, { x: 10, y: 1 });
    expect(s.x).toBeCloseTo(Math.hypot(10, 1));
    expect(s.y).toBeCloseTo(0);
    const d = snapAngle45({ x: 1, y: 1 }, { x: 4, y: 4.4 });
    expect(d.x - 1).toBeCloseTo(d.y - 1);
    const same = { x: 1, y: 1 };
    expect(snapAngle45({ x: 1, y: 1 }, same)).toBe(same);
  });

  it('turns by quarters, taken modulo 4 after truncation', () => {
    const p = { x: 2, y: 3 };
    expect([0, 1, 2, 3, 4, -1, 1.9].map((q) => rotateQuarter(p, q))).toEqual([
      { x: 2, y: 3 },
      { x: -3, y: 2 },
      { x: -2, y: -3 },
      { x: 3, y: -2 },
      { x: 2, y: 3 },
      { x: 3, y: -2 },
      { x: -3, y: 2 },
    ]);
    expect(rotatedSize(4, 3, 1)).toEqual({ w: 3, h: 4 });
    expect(rotatedSize(4, 3, 2)).toEqual({ w: 4, h: 3 });
  });

  // A right click in a turned view found no object under the pointer.
  it.each([
    [0, { x: 0, y: 0 }],
    [1, { x: 200, y: 0 }],
    [2, { x: 300, y: 200 }],
    [3, { x: 0, y: 300 }],
  ])("takes the frame's top left corner to the unturned stage at %d quarter turns", (q, stage) => {
    const frame = { left: 100, top: 50, w: 300, h: 200 };
    expect(frameToStage({ x: 100, y: 50 }, frame, q)).toEqual(stage);
    expect(frameToStage({ x: 250, y: 150 }, frame, q)).toEqual(q % 2 ? { x: 100, y: 150 } : { x: 150, y: 100 });
  });
});
