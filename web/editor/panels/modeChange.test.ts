import { describe, expect, it } from 'vitest';
import type { DesignObject } from '../../document/model';
import type { SatinParams, StitchParams } from '../../document/model/params';
import { modeChanges, offeredModes, withFoam, type DefaultsFor } from './modeChange';
import { fieldsOf, FIELDS_BY_MODE, withValue } from './paramFields';

const corner = (x: number, y: number) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
const square = { subpaths: [{ closed: true, anchors: [corner(0, 0), corner(10, 0), corner(10, 10), corner(0, 10)] }] };
const line = { subpaths: [{ closed: false, anchors: [corner(0, 0), corner(10, 0)] }] };
const satin: SatinParams = { mode: 'satin', widthMm: 2, spacingMm: 0.3, underlay: 'zigzag', tiltDeg: 15 };
const object = (params: StitchParams, path = square): DesignObject =>
  ({ id: 'a', name: 'A', colorId: 'c', path, params, visible: true, locked: false }) as DesignObject;
const defaults: DefaultsFor = (mode) =>
  ({ mode: 'fill', angleDeg: 45, spacingMm: 0.24, maxStitchLenMm: 4, pullCompMm: 0.2, underlay: 'none', ...(mode !== 'fill' && { mode }) }) as StitchParams;
const apply = (o: DesignObject, mode: StitchParams['mode']) => {
  const [change] = modeChanges([o], mode, defaults, (_o, kept) => kept);
  return change ? ({ ...o, ...change.partial } as DesignObject) : o;
};

describe('changing the stitch mode', () => {
  it('keeps the satin params through fill and back', () => {
    const asFill = apply(object(satin), 'fill');
    expect(asFill.params.mode).toBe('fill');
    expect(asFill.paramsByMode?.satin).toBe(satin);
    const back = apply(asFill, 'satin');
    expect(back.params).toBe(satin);
    expect(back.paramsByMode?.fill).toBe(asFill.params);
    expect(back.paramsByMode?.satin).toBeUndefined();
  });
  it('leaves objects already in the mode alone', () => {
    expect(modeChanges([object(satin)], 'satin', defaults, (_o, k) => k)).toEqual([]);
  });
  it('offers in-the-hoop only for closed shapes', () => {
    expect(offeredModes([object(satin)])).toContain('ith');
    expect(offeredModes([object(satin), object(satin, line)])).not.toContain('ith');
  });
});

describe('the parameter fields', () => {
  it('turning foam on at 2 mm gives 4 mm, spacing at most 0.15 mm and no underlay', () => {
    expect(withFoam(satin, true)).toMatchObject({ foam: true, widthMm: 4, spacingMm: 0.15, underlay: 'none' });
    expect(withFoam(withFoam(satin, true) as SatinParams, false)).not.toHaveProperty('foam');
  });

  it('lists "wave" only for a fill that uses it', () => {
    const pattern = FIELDS_BY_MODE.fill.choices.find((c) => c.key === 'pattern')!;
    const fill = defaults('fill', object(satin)) as StitchParams & Record<string, unknown>;
    expect(pattern.options(fill)).not.toContain('wave');
    expect(pattern.options({ ...fill, pattern: 'wave' })).toContain('wave');
  });

  it('stores switches kept one way only by leaving the key out', () => {
    const tie = FIELDS_BY_MODE.manual.switches.find((s) => s.key === 'tie')!;
    expect(withValue({ mode: 'manual' }, 'tie', false, tie)).toEqual({ mode: 'manual', tie: false });
    expect(withValue({ mode: 'manual', tie: false }, 'tie', true, tie)).toEqual({ mode: 'manual' });
  });

  // Every number field's range and step, as the panel offers them.
  const limits = { maxSatinStitchMm: 8, runningDynamicStrength: 4 };
  const table: [StitchParams['mode'], string, Record<string, unknown>, [number, number, number]][] = [
    ['fill', 'angleDeg', {}, [0, 180, 1]],
    ['fill', 'spacingMm', {}, [0.15, 3, 0.01]],
    ['fill', 'maxStitchLenMm', {}, [1, 5, 0.1]],
    ['fill', 'patternAngleDeg', { pattern: 'lanes' }, [8, 172, 5]],
    ['fill', 'satinSplitMm', { pattern: 'satin' }, [0, 8, 0.5]],
    ['fill', 'pullCompMm', {}, [0, 1, 0.05]],
    ['fill', 'pullCompPct', {}, [0, 15, 0.5]],
    ['satin', 'tiltDeg', {}, [-60, 60, 5]],
    ['satin', 'widthMm', {}, [1, 8, 0.1]],
    ['satin', 'widthMm', { foam: true }, [4, 7, 0.1]],
    ['satin', 'maxStitchLenMm', {}, [0, 8, 0.1]],
    ['satin', 'spacingMm', {}, [0.15, 1, 0.01]],
    ['satin', 'spacingMm', { foam: true }, [0.1, 0.15, 0.05]],
    ['running', 'stitchLenMm', {}, [1, 5, 0.1]],
    ['running', 'dynamicStrength', {}, [0, 10, 1]],
    ['running', 'redworkGapMm', { route: 'redwork' }, [0, 1, 0.05]],
    ['running', 'handStrength', { style: 'hand' }, [0, 1, 0.1]],
    ['running', 'styleWidthMm', { style: 'cross' }, [0.8, 8, 0.1]],
    ['running', 'styleWidthMm', { style: 'chain' }, [0.3, 1.5, 0.1]],
    ['running', 'stylePitchMm', { style: 'cross' }, [0.2, 12, 0.1]],
    ['running', 'stylePitchMm', { style: 'rope' }, [0.2, 0.5, 0.05]],
    ['quilt', 'sizeMm', {}, [1, 100, 0.5]],
    ['quilt', 'angleDeg', {}, [0, 180, 1]],
    ['quilt', 'stitchLenMm', {}, [1, 5, 0.1]],
    ['applique', 'placementStitchLenMm', {}, [1, 5, 0.1]],
    ['applique', 'tackStitchLenMm', {}, [1, 5, 0.1]],
    ['applique', 'coverWidthMm', { coverStitch: 'satin' }, [1.5, 6, 0.1]],
    ['applique', 'coverSpacingMm', { coverStitch: 'satin' }, [0.2, 1, 0.01]],
    ['applique', 'coverRunStitchLenMm', { coverStitch: 'running' }, [1, 5, 0.1]],
  ];
  it.each(table)('%s %s %j is shown with min, max and step %j', (mode, key, extra, [min, max, step]) => {
    const params = { mode, ...extra } as unknown as StitchParams & Record<string, unknown>;
    const field = fieldsOf(params).numbers.find((f) => f.key === key)!;
    expect(field.shown?.(params) ?? true).toBe(true);
    expect(field.range(params, limits)).toMatchObject({ min, max, step });
  });
  it('hides the fields of other variants', () => {
    const hidden: [StitchParams['mode'], string, Record<string, unknown>][] = [
      ['fill', 'angleDeg', { pattern: 'contour' }],
      ['fill', 'maxStitchLenMm', { pattern: 'meander' }],
      ['fill', 'pullCompPct', { pattern: 'contour' }],
      ['running', 'redworkGapMm', {}],
      ['applique', 'coverWidthMm', { coverStitch: 'running' }],
    ];
    for (const [mode, key, extra] of hidden) {
      const params = { mode, ...extra } as unknown as StitchParams & Record<string, unknown>;
      expect(fieldsOf(params).numbers.find((f) => f.key === key)!.shown!(params), `${mode} ${key}`).toBe(false);
    }
  });
});
