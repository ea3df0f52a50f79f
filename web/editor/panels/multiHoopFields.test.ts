import { describe, expect, it } from 'vitest';
import { hoopFamily, markByHandPoint, markColorId } from './multiHoopFields';

const cell = (x: number, y: number, w: number, h: number, col = 0) => ({ x, y, w, h, col, row: 0 });

describe('multi-hoop panel rules', () => {
  it('fits manual frames from the project hoop family inside the project hoop, by area', () => {
    const hoops = [
      { name: 'Studio 100x100', widthMm: 100, heightMm: 100, mountSide: 'left' as const },
      { name: 'Studio(L) 300x200', widthMm: 300, heightMm: 200, mountSide: 'left' as const },
      { name: 'Other 50x50', widthMm: 50, heightMm: 50, mountSide: 'left' as const },
      { name: 'studio 130x180', widthMm: 130, heightMm: 180, mountSide: 'left' as const },
    ];
    const projectHoop = { name: 'Studio 200x200', widthMm: 200, heightMm: 200, mountSide: 'left' as const };
    expect(hoopFamily(hoops, projectHoop)).toEqual([
      { w: 100, h: 100 },
      { w: 130, h: 180 },
      { w: 200, h: 200 },
    ]);
  });

  it('places a mark by hand in the first overlap short of two marks, else at the design centre', () => {
    const frames = [cell(0, 0, 100, 100), cell(90, 0, 100, 100, 1), cell(180, 0, 100, 100, 2)];
    const design = { minX: 0, minY: 0, maxX: 280, maxY: 100 };
    expect(markByHandPoint(frames, [], design)).toEqual({ x: 95, y: 50 });
    expect(
      markByHandPoint(
        frames,
        [
          { x: 95, y: 10 },
          { x: 95, y: 90 },
        ],
        design,
      ),
    ).toEqual({ x: 185, y: 50 });
    const served = [
      { x: 95, y: 10 },
      { x: 95, y: 90 },
      { x: 185, y: 10 },
      { x: 185, y: 90 },
    ];
    expect(markByHandPoint(frames, served, design)).toEqual({ x: 140, y: 50 });
    expect(markByHandPoint([cell(0, 0, 10, 10), cell(50, 0, 10, 10, 1)], [], null)).toEqual({ x: 55, y: 5 });
  });

  it('colours new marks like the first visible stitching object', () => {
    const o = (colorId: string, visible: boolean, mode: string) => ({ colorId, visible, params: { mode } }) as never;
    expect(markColorId([o('a', false, 'fill'), o('b', true, 'none'), o('c', true, 'running')], [{ id: 'p' } as never])).toBe('c');
    expect(markColorId([], [{ id: 'p' } as never])).toBe('p');
    expect(markColorId([], [])).toBe('th-black');
  });
});
