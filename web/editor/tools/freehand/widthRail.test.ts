import { describe, expect, it } from 'vitest';
import { freehandSatinWidth, railAtWidth, widthAtRail } from './widthRail';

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
  // Without a chosen width the rail showed 3 mm while strokes took the satin default.
  it.each([
    ['the chosen width', 2.34, 5, 2.3],
    ['the satin default without one', null, 4.5, 4.5],
    ['a default beyond the rail, clamped', null, 12, 8],
  ])('shows and draws %s', (_, chosen, satinDefault, width) => expect(freehandSatinWidth(chosen, satinDefault)).toBe(width));
});
