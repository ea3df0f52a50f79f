import { beforeAll, describe, expect, it } from 'vitest';
import { cleanFreehandStroke, detectStrokeClosure, freehandToPath } from './freehand';
import type { Point } from '../model';
import { useTestEngine } from '../testing/fixtures';

beforeAll(useTestEngine);

const P = (x: number, y: number): Point => ({ x, y });

/** Points along a circle of radius r from angle 0 to `sweep` degrees, every degree. */
const arc = (r: number, sweep: number) => Array.from({ length: sweep + 1 }, (_, i) => P(r * Math.cos((i * Math.PI) / 180), r * Math.sin((i * Math.PI) / 180)));
const straight = (length: number, step = 0.1) => Array.from({ length: Math.round(length / step) + 1 }, (_, i) => P(i * step, 0));

describe('freehand strokes', () => {
  it('ignores a stroke whose bounding box diagonal is below 1.5 mm', () => {
    expect(cleanFreehandStroke([P(0, 0), P(1, 0.5), P(1, 0.98)], { smoothing: 0, autoClose: false })).toBeNull();
  });

  it('closes a stroke ending 1.5 mm from its start only with auto-close', () => {
    const loop = [...arc(10, 350)];
    expect(Math.hypot(loop.at(-1)!.x - loop[0]!.x, loop.at(-1)!.y - loop[0]!.y)).toBeCloseTo(1.745, 2);
    const nearly = arc(10, 351);
    expect(detectStrokeClosure(nearly, true).closed).toBe(true);
    expect(detectStrokeClosure(nearly, true).smooth).toBe(true);
    expect(detectStrokeClosure(nearly, false).closed).toBe(false);
  });

  it.each<[number, number]>([
    [0, 0.5],
    [1, 2],
  ])('with smoothing %s the samples are %s mm apart', (smoothing, spacing) => {
    const cleaned = cleanFreehandStroke(straight(20), { smoothing, autoClose: false })!;
    expect(cleaned.pts).toHaveLength(20 / spacing + 1);
    expect(cleaned.pts[6]!.x - cleaned.pts[5]!.x).toBeCloseTo(spacing);
    expect(cleaned.pts[0]).toEqual(P(0, 0));
    expect(cleaned.pts.at(-1)).toEqual(P(20, 0));
  });

  it('fits a path to the stroke', () => {
    const path = freehandToPath(arc(20, 90), { smoothing: 0.5, autoClose: false })!;
    expect(path.subpaths).toHaveLength(1);
    expect(path.subpaths[0]!.anchors.length).toBeGreaterThanOrEqual(2);
  });
});
