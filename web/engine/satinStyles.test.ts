import { describe, expect, it } from 'vitest';
import type { Path } from '../document/model';
import { installSatinStyleEngine, satinStyleOf, seedSatinStyle } from './satinStyles';

const path = (x: number): Path => ({ subpaths: [{ closed: false, anchors: [{ p: { x, y: 0 }, hIn: null, hOut: null, smooth: false }] }] });

describe('satin styles per path record', () => {
  it('asks the engine once per path and requested style, and answers seeds without asking', () => {
    const asked: string[] = [];
    installSatinStyleEngine({
      satinBand: () => ({ widestMm: 0, ambiguous: false }),
      resolveSatinStyle: (_flat, requested) => {
        asked.push(requested);
        return requested === 'contour' ? 'contour' : 'centerline';
      },
    });
    const a = path(1);
    expect(satinStyleOf(a)).toBe('centerline');
    expect(satinStyleOf(a, 'auto')).toBe('centerline');
    expect(satinStyleOf(a, 'bogus')).toBe('centerline'); // anything else counts as "auto"
    expect(satinStyleOf(a, 'contour')).toBe('contour');
    expect(asked).toEqual(['auto', 'contour']);

    const b = path(2);
    seedSatinStyle(b, undefined, 'rails');
    expect(satinStyleOf(b, 'auto')).toBe('rails');
    expect(satinStyleOf(path(2))).toBe('centerline'); // an equal but new record is analysed afresh
    expect(asked).toEqual(['auto', 'contour', 'auto']);
  });
});
