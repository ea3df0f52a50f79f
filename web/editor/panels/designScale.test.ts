import { describe, expect, it } from 'vitest';
import { scaleFactor } from './designScale';

describe('scaling the whole design', () => {
  it.each([
    ['100 %', { kind: 'percent', value: 100 }, 0, null],
    ['150 %', { kind: 'percent', value: 150 }, 0, 1.5],
    ['a target width equal at one decimal', { kind: 'size', value: 80.04 }, 80, null],
    ['a target width of 40 mm for 80 mm', { kind: 'size', value: 40 }, 80, 0.5],
    ['an empty design', { kind: 'size', value: 40 }, 0, null],
  ] as const)('%s gives %s', (_name, request, current, expected) => expect(scaleFactor(request, current)).toBe(expected));
});
