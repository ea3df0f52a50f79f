import { describe, expect, it } from 'vitest';
import type { Anchor, Path } from '../model';
import { pathData, pathNumber } from './pathData';

const a = (x: number, y: number, hIn: [number, number] | null = null, hOut: [number, number] | null = null): Anchor => ({
  p: { x, y },
  hIn: hIn && { x: hIn[0], y: hIn[1] },
  hOut: hOut && { x: hOut[0], y: hOut[1] },
  smooth: false,
});

describe('path writer', () => {
  it.each([
    [1.23456, '1.235'],
    [2.5, '2.5'],
    [10, '10'],
    [-0.0004, '0'],
    [-0, '0'],
    [-1.2, '-1.2'],
    [1e-7, '0'],
  ])('writes %s as %s', (value, text) => expect(pathNumber(value)).toBe(text));

  it.each<[string, Path, string]>([
    ['an open polyline', { subpaths: [{ closed: false, anchors: [a(0, 0), a(10, 0), a(10, 5)] }] }, 'M 0 0 L 10 0 L 10 5'],
    [
      'a closed polygon leaves its straight closing segment to Z',
      { subpaths: [{ closed: true, anchors: [a(0, 0), a(10, 0), a(10, 5)] }] },
      'M 0 0 L 10 0 L 10 5 Z',
    ],
    [
      'a missing handle is its anchor; a curved closing segment is written',
      { subpaths: [{ closed: true, anchors: [a(0, 0, [0, 3], null), a(10, 0, null, [12, 0])] }] },
      'M 0 0 L 10 0 C 12 0 0 3 0 0 Z',
    ],
    [
      'empty sub-paths are left out, the others joined by a space',
      {
        subpaths: [
          { closed: false, anchors: [] },
          { closed: false, anchors: [a(1, 1), a(2, 2)] },
          { closed: false, anchors: [a(3.0001, -0.0001)] },
        ],
      },
      'M 1 1 L 2 2 M 3 0',
    ],
  ])('writes %s', (_name, path, d) => expect(pathData(path)).toBe(d));
});
