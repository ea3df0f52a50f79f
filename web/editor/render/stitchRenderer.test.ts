import { describe, expect, it } from 'vitest';
import { chunkBoxes, visibleRuns } from './stitchRenderer';

// 1000 segments along x, segment i from (i, i % 2) to (i + 1, i % 2): chunk c spans x from 256 c to 256 (c + 1).
const count = 1000;
const segs = new Float32Array(count * 4);
for (let i = 0; i < count; i++) segs.set([i, i % 2, i + 1, i % 2], i * 4);
const boxes = chunkBoxes(segs, count);
const all = { start: 0, count };

describe('the segments a draw cannot leave out', () => {
  it('boxes each run of 256 segments, the last one short', () => {
    expect(Array.from(boxes)).toEqual([0, 0, 256, 1, 256, 0, 512, 1, 512, 0, 768, 1, 768, 0, 1000, 1]);
  });

  it.each([
    { name: 'a view over two chunks', range: all, view: [300, 0, 600, 1], runs: [{ start: 256, count: 512 }] },
    { name: 'a view touching a box edge keeps that chunk', range: all, view: [512, 0, 513, 0], runs: [{ start: 256, count: 512 }] },
    { name: 'a view over the first and the last chunk', range: all, view: [-5, 0.5, 1200, 0.5], runs: [all] },
    { name: 'a range inside a kept chunk', range: { start: 300, count: 100 }, view: [0, 0, 1000, 1], runs: [{ start: 300, count: 100 }] },
    { name: 'a range cut by the view', range: { start: 100, count: 800 }, view: [520, 0, 530, 1], runs: [{ start: 512, count: 256 }] },
    { name: 'a view beside every segment', range: all, view: [0, 2, 1000, 3], runs: [] },
  ])('$name', ({ range, view, runs }) => {
    const [minX, minY, maxX, maxY] = view as [number, number, number, number];
    expect(visibleRuns(boxes, range, { minX, minY, maxX, maxY })).toEqual(runs);
  });
});
