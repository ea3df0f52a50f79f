import { describe, expect, it } from 'vitest';
import type { InstanceSet } from '../render/instanceSet';
import { motionStitchPaths } from './motionStitches';

/** A set of objects, each a list of segments [x0, y0, x1, y1] in one colour. */
function setOf(objects: { id: string; rgb: [number, number, number]; segs: number[][] }[]): InstanceSet {
  const segs: number[] = [],
    cols: number[] = [];
  const ranges = new Map<string, { start: number; count: number }>();
  for (const o of objects) {
    ranges.set(o.id, { start: segs.length / 4, count: o.segs.length });
    for (const s of o.segs) {
      segs.push(...s);
      cols.push(...o.rgb);
    }
  }
  const count = segs.length / 4;
  return { segs: new Float32Array(segs), cols: new Float32Array(cols), depth: new Float32Array(count), count, ranges };
}

const set = setOf([
  {
    id: 'a',
    rgb: [1, 0, 0],
    segs: [
      [0, 0, 1, 0],
      [1, 0, 1, 1],
      [5, 5, 6, 5],
    ],
  },
  { id: 'b', rgb: [0, 0.5, 1], segs: [[2, 2, 3, 3]] },
  { id: 'c', rgb: [0, 0, 0], segs: [] },
]);

describe('the stitches a gesture carries', () => {
  it('are one path per moved object in its thread colour, joined runs as one line, in stitching order', () => {
    expect(motionStitchPaths(set, ['b', 'a'])).toEqual([
      { id: 'a', hex: '#ff0000', d: 'M0 0L1 0L1 1M5 5L6 5' },
      { id: 'b', hex: '#0080ff', d: 'M2 2L3 3' },
    ]);
  });

  it.each([
    ['objects without stitches or not in the set', ['c', 'zz'], []],
    ['objects past the cap', ['a', 'b'], ['a']],
  ])('leave out %s', (_name, ids, shown) => {
    expect(motionStitchPaths(set, ids, 3).map((p) => p.id)).toEqual(shown);
  });
});
