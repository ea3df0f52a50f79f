import { describe, expect, it } from 'vitest';
import { spacingLabels } from './guideLabels';

const v = { scale: 4, tx: 0, ty: 0 };
const mark = (x1: number, y1: number, x2: number, y2: number, gapMm: number) => ({ a: { x: x1, y: y1 }, b: { x: x2, y: y2 }, gapMm });

describe('spacing guide labels', () => {
  it('labels each gap unless an earlier label of the same axis is too close', () => {
    // "10.0" is 4 characters: labels closer than 20 px (5 mm here) collide.
    const labels = spacingLabels([mark(0, 0, 10, 0, 10), mark(0, 4, 10, 4, 10), mark(0, 6, 10, 6, 10), mark(5, -10, 5, 10, 20)], v);
    expect(labels.map((l) => l.text)).toEqual(['10.0', '10.0', '20.0']);
    expect(labels[1]!.at).toEqual({ x: 20, y: 24 });
  });
});
