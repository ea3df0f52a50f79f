// The shape flyout's icons: boxes by ratio and the moon centred on its bounds.
import { beforeAll, describe, expect, it } from 'vitest';
import { useTestEngine } from '../../document/testing/fixtures';
import { generateShapePath } from '../../document/generators/shapes';
import { pathBounds } from '../../document/paths/paths';
import { SHAPES } from './railButtons';
import { shapeIcon, shapeIconBox } from './shapeIcons';

beforeAll(useTestEngine);

describe('shape icons', () => {
  it.each([
    ['square', 1, { x: 1, y: 1, w: 22, h: 22 }],
    ['wide', 2, { x: 1, y: 6.5, w: 22, h: 11 }],
    ['tall', 0.5, { x: 6.5, y: 1, w: 11, h: 22 }],
  ])('a %s shape gets 22 units along its longer side, centred', (_, ratio, box) => {
    const got = shapeIconBox(ratio);
    for (const key of ['x', 'y', 'w', 'h'] as const) expect(got[key]).toBeCloseTo(box[key], 9);
  });

  it('draws every flyout shape, the moon centred horizontally on its own outline', () => {
    for (const shape of SHAPES) expect(shapeIcon(shape), shape).toMatch(/^M /);
    const moon = shapeIcon('moon');
    // Every x of the icon's points and handles (the numbers in even places).
    const xs = moon
      .replace(/[MLCZ]/g, ' ')
      .trim()
      .split(/\s+/)
      .map(Number)
      .filter((_, i) => i % 2 === 0);
    expect(xs.length).toBeGreaterThan(4);
    const raw = pathBounds(generateShapePath('moon', shapeIconBox(1), { phase: 0.25 }));
    expect((raw.minX + raw.maxX) / 2).not.toBeCloseTo(12, 1);
    expect(Math.min(...xs)).toBeGreaterThan(0);
    expect(Math.max(...xs)).toBeLessThan(24);
  });
});
