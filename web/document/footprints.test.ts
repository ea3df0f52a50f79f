import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { derivedRules, installDerivedRules, resetDerivedRules } from './derivedRules';
import { cachedFootprintUnion, footprintUnion, stitchFootprint, storeFootprints } from './footprints';
import { square, useTestEngine } from './testing/fixtures';

beforeAll(useTestEngine);
afterEach(resetDerivedRules);

describe('stitch footprints', () => {
  it('counts only stitch commands, and falls back to the path bounds without stitches', () => {
    installDerivedRules({
      objectStitches: (o) =>
        o.id === 'a'
          ? [
              { x: -1, y: -2, cmd: 'stitch' },
              { x: 50, y: 50, cmd: 'jump' },
              { x: 3, y: 4, cmd: 'stitch' },
            ]
          : null,
    });
    expect(stitchFootprint(square('a', 0, 0))).toEqual({ minX: -1, minY: -2, maxX: 3, maxY: 4 });
    expect(stitchFootprint(square('b', 0, 0, 2))).toEqual({ minX: 0, minY: 0, maxX: 2, maxY: 2 });
  });

  it('answers cached unions only while every object has a footprint under the current settings', () => {
    const objects = [square('a', 0, 0), square('b', 20, 0)];
    expect(cachedFootprintUnion(objects)).toBeNull();
    const key = derivedRules().stitchSettingsKey();
    expect(() => storeFootprints(objects, [{ minX: 0, minY: 0, maxX: 1, maxY: 1 }], key)).toThrow('incomplete object footprints');
    storeFootprints(
      objects,
      [
        { minX: 0, minY: 0, maxX: 1, maxY: 1 },
        { minX: 5, minY: 5, maxX: 6, maxY: 6 },
      ],
      key,
    );
    expect(cachedFootprintUnion(objects)).toEqual({ minX: 0, minY: 0, maxX: 6, maxY: 6 });
    storeFootprints(
      objects,
      [
        { minX: 0, minY: 0, maxX: 1, maxY: 1 },
        { minX: 5, minY: 5, maxX: 6, maxY: 6 },
      ],
      'older settings',
    );
    expect(cachedFootprintUnion(objects)).toBeNull();
    expect(footprintUnion(objects)).toEqual({ minX: 0, minY: 0, maxX: 30, maxY: 10 });
  });
});
