import { describe, expect, it } from 'vitest';
import { railAtWidth, widthAtRail } from './widthRail';

describe('freehand width rail', () => {
  it.each([
    { y: 0, width: 8 },
    { y: 12, width: 8 },
    { y: 70, width: 4.5 },
    { y: 128, width: 1 },
    { y: 200, width: 1 },
  ])('a press at $y px of a 140 px rail sets $width mm', ({ y, width }) => {
    expect(widthAtRail(y, 140)).toBe(width);
  });
  it('places the thumb where a press would set its width', () => {
    for (const w of [1, 2.3, 8]) expect(widthAtRail(railAtWidth(w, 140), 140)).toBeCloseTo(w);
  });
});
