import { describe, expect, it } from 'vitest';
import { CHIP_H, CHIP_W, placeSectorChips, reservedBoxes, type Box } from './sectorChips';

const overlap = (a: Box, b: Box) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
const view = { w: 900, h: 700 };

describe('sector chips', () => {
  it.each([
    { name: 'one line', count: 1, angle: Math.PI / 2 },
    { name: 'three lines', count: 3, angle: 0 },
    { name: 'six lines, turned', count: 6, angle: 0.3 },
  ])('$name: one chip per sector, clear of each other, the design and the reserved strips', ({ count, angle }) => {
    const design = { x: 380, y: 280, w: 140, h: 140 };
    const chips = placeSectorChips({ center: { x: 450, y: 350 }, angle, count, view, design });
    expect(chips.map((c) => c.sector)).toEqual(Array.from({ length: 2 * count }, (_, i) => i));
    for (const [i, c] of chips.entries()) {
      expect(c.box).toMatchObject({ w: CHIP_W, h: CHIP_H });
      expect(overlap(c.box, { x: design.x - 2, y: design.y - 2, w: design.w + 4, h: design.h + 4 })).toBe(false);
      for (const r of reservedBoxes(view)) expect(overlap(c.box, r)).toBe(false);
      for (const other of chips.slice(i + 1)) expect(overlap(c.box, other.box)).toBe(false);
    }
  });

  it('puts each chip on its own sector side of the centre', () => {
    // One horizontal line: sector 0 is below it (y down), sector 1 above.
    const [below, above] = placeSectorChips({ center: { x: 450, y: 350 }, angle: 0, count: 1, view, design: null });
    expect(below!.box.y + CHIP_H / 2).toBeGreaterThan(350);
    expect(above!.box.y + CHIP_H / 2).toBeLessThan(350);
  });

  it('needs a view of at least 48 x 48 px', () => {
    expect(placeSectorChips({ center: { x: 20, y: 20 }, angle: 0, count: 2, view: { w: 47, h: 200 }, design: null })).toEqual([]);
  });
});
