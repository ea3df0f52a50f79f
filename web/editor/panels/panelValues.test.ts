import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { delayedCommit, gradientSeed, newGradient, snapPosition } from './gradientControls';
import { MemoryStorage } from '../../platform/testing/memoryStorage';
import { fieldsOf, shownNumber } from './paramFields';
import { square } from '../../document/testing/fixtures';
import type { DesignObject } from '../../document/model';
import {
  dialAngle,
  lineAngle,
  satinBandWarning,
  sewnFanDensity,
  loadPresets,
  PULL_COMP_KEY,
  savePresets,
  transformScale,
  turnedImage,
  withPreset,
} from './panelValues';

let storage: MemoryStorage;
beforeEach(() => {
  storage = new MemoryStorage();
  Object.assign(globalThis, { localStorage: storage });
});
afterEach(() => {
  delete (globalThis as { localStorage?: Storage }).localStorage;
});

describe('panel values', () => {
  it('turns the background image in quarters, kept in 0..359', () => {
    expect([turnedImage(0, -90), turnedImage(270, 90), turnedImage(45, 90), turnedImage(365, 0)]).toEqual([270, 0, 135, 5]);
  });

  it.each([
    [{ x: 10, y: 0 }, 0],
    [{ x: 0, y: -10 }, 90],
    [{ x: -10, y: -10 }, 135],
    [{ x: -10, y: 0 }, 0],
    [{ x: 10, y: 10 }, 135],
    [{ x: 3, y: -5 }, 59],
  ])('reads the dial at %j as %d degrees', (offset, deg) => expect(dialAngle(offset)).toBe(deg));

  it('keeps the built-in presets until a list is stored, refuses a blank name and cuts names at 24 characters', () => {
    expect(loadPresets().map((p) => p.id)).toEqual(['firm', 'stretch', 'veryStretch']);
    savePresets([]);
    expect(loadPresets()).toEqual([]);
    expect(withPreset([], '   ', 0.3, 2, 'a')).toBeNull();
    const list = withPreset([], 'x'.repeat(30), 0.3, 2, 'a')!;
    expect(list).toEqual([{ id: 'a', name: 'x'.repeat(24), mm: 0.3, pct: 2 }]);
    savePresets(list);
    expect(JSON.parse(storage.getItem(PULL_COMP_KEY)!)).toEqual(list);
    storage.setItem(PULL_COMP_KEY, '{');
    expect(loadPresets()).toHaveLength(3);
  });
});

describe('the fill gradient controls', () => {
  it('needs two palette colours and takes the first other one, with a seed of the object', () => {
    expect(newGradient('o', 'a', [{ id: 'a' }])).toBeNull();
    const g = newGradient('o', 'a', [{ id: 'a' }, { id: 'b' }, { id: 'c' }])!;
    expect([g.colorId, g.position, g.width, g.seed]).toEqual(['b', 0.5, 0.6, gradientSeed('o')]);
  });

  it('snaps the position to the middle within 0.035', () => {
    expect([snapPosition(0.466), snapPosition(0.534), snapPosition(0.46), snapPosition(0.2)]).toEqual([0.5, 0.5, 0.46, 0.2]);
  });

  it('commits a slider 300 ms after its last change, or at once when released', () => {
    vi.useFakeTimers();
    try {
      const commits: number[] = [];
      const slider = delayedCommit((v) => commits.push(v));
      slider.change(0.1);
      vi.advanceTimersByTime(200);
      slider.change(0.2);
      vi.advanceTimersByTime(299);
      expect(commits).toEqual([]);
      vi.advanceTimersByTime(1);
      expect(commits).toEqual([0.2]);
      slider.change(0.3);
      slider.flush();
      slider.flush();
      vi.advanceTimersByTime(500);
      expect(commits).toEqual([0.2, 0.3]);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('fill-angle lines and the transform panel', () => {
  it.each([
    [{ start: { x: 0, y: 0 }, end: { x: 10, y: 0 } }, 0],
    [{ start: { x: 0, y: 0 }, end: { x: 0, y: -10 } }, 90],
    [{ start: { x: 0, y: 0 }, end: { x: -10, y: 10 } }, 45],
  ])('lists a line %j at %d degrees', (line, deg) => expect(lineAngle(line)).toBe(deg));

  it('scales both sides with the aspect locked, one side without, and nothing for the same size', () => {
    const size = { w: 40, h: 20 };
    expect(transformScale(size, 'w', 80, true)).toEqual({ sx: 2, sy: 2 });
    expect(transformScale(size, 'h', 10, false)).toEqual({ sx: 1, sy: 0.5 });
    expect(transformScale(size, 'w', 40.001, true)).toBeNull();
  });
});

describe('what the panels show for keys a record leaves out', () => {
  it('shows the fan density and the satin cap the engine sews without them', () => {
    const cap = fieldsOf({ mode: 'satin', widthMm: 3, spacingMm: 0.4 } as never).choices.find((c) => c.key === 'cap')!;
    expect(cap.fallback).toBe('none');
    const fill = { mode: 'fill', angleDeg: 0, spacingMm: 0.4 } as const;
    expect([
      sewnFanDensity({ ...fill, pattern: 'satin' } as never),
      sewnFanDensity({ ...fill, pattern: 'standard' } as never),
      sewnFanDensity({ ...fill, pattern: 'satin', fanDensity: 'strong' } as never),
    ]).toEqual(['off', 'normal', 'strong']);
  });

  it('shows a satin split stored above the satin setting as the setting', () => {
    const params = { mode: 'fill', angleDeg: 0, spacingMm: 0.4, pattern: 'satin', satinSplitMm: 12 } as never;
    const split = fieldsOf(params).numbers.find((f) => f.key === 'satinSplitMm')!;
    expect([8, 20].map((max) => shownNumber(split, params, { maxSatinStitchMm: max, runningDynamicStrength: 4 }))).toEqual([8, 12]);
  });
});

describe('the satin band warning', () => {
  const satin = (style?: string, maxStitchLenMm?: number) =>
    square('s', 0, 0, 10, {
      params: { mode: 'satin', widthMm: 3, spacingMm: 0.4, ...(style && { style }), ...(maxStitchLenMm && { maxStitchLenMm }) } as DesignObject['params'],
    });
  it.each([
    ['a band 10 mm wide over 8 mm stitches', satin(), 'rails', { widestMm: 10, ambiguous: false }, 'satin.bandTooWide'],
    ['the same band with 12 mm stitches of its own', satin(undefined, 12), 'rails', { widestMm: 10, ambiguous: false }, null],
    ['a contour satin, never read as a band', satin('contour'), 'contour', { widestMm: 10, ambiguous: false }, null],
    ['an automatic satin whose edges are unclear', satin(), 'contour', { widestMm: 0, ambiguous: true }, 'satin.bandAmbiguous'],
    ['a centre-line satin whose edges are unclear', satin('centerline'), 'centerline', { widestMm: 0, ambiguous: true }, null],
  ] as const)('%s', (_name, object, style, band, warning) => {
    expect(
      satinBandWarning(
        [object],
        8,
        () => style,
        () => band,
      ),
    ).toBe(warning);
  });
});
