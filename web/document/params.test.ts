import { beforeAll, describe, expect, it } from 'vitest';
import casesText from '../../engine/model/model_checks_cases.json?raw';
import type { DesignObject } from './model';
import {
  checkModelRecord,
  compensationExcluded,
  compensationMultiHoopError,
  isGradientPartner,
  isGradientPrimary,
  effectiveWidthProfile,
  maxSatinWidth,
  normalizeParams,
  reverseWidthProfile,
  satinHalfExtent,
  satinOutline,
  satinOutlineSvg,
  validateThreadColor,
  widthAt,
  widthsAt,
} from './params';
import type { SatinParams } from './model/params';
import { loadTestEngine } from './testing/engine';

interface CheckCase {
  name: string;
  check: string;
  place: string;
  input: unknown;
  value?: unknown;
  error?: string;
}

// The same table the engine's native tests run (engine/model/model_checks_test.cpp).
const cases = JSON.parse(casesText) as CheckCase[];

beforeAll(loadTestEngine);

describe('model checks through the binding', () => {
  it.each(cases.map((c) => [c.name, c] as const))('%s', (_name, c) => {
    if ('value' in c) {
      // Compared as text, so the field order of the normalised record counts too.
      expect(JSON.stringify(checkModelRecord(c.check, c.input, c.place))).toBe(JSON.stringify(c.value));
    } else {
      expect(() => checkModelRecord(c.check, c.input, c.place)).toThrow(expect.objectContaining({ code: 'model.invalid', message: c.error }));
    }
  });

  it('answers frozen records in development, so a shared record cannot be changed', () => {
    const params = normalizeParams({ mode: 'running', stitchLenMm: 2 }, 'object 1');
    expect(Object.isFrozen(params)).toBe(true);
  });

  it('counts lengths as the page does: an astral character is two code units', () => {
    const name = '😀'.repeat(256);
    expect(validateThreadColor({ id: 'c1', name, hex: '#abc' }).name).toBe(name);
    expect(() => validateThreadColor({ id: 'c1', name: `${name}x`, hex: '#abc' })).toThrow('invalid thread colour');
  });
});

describe('satin widths through the binding', () => {
  const profile = [
    { position: 0, widthMm: 1 },
    { position: 0.2, widthMm: 3 },
    { position: 0.6, widthMm: 3 },
    { position: 1, widthMm: 0.5 },
  ];
  const satin: SatinParams = { mode: 'satin', widthMm: 2, spacingMm: 0.3, underlay: 'none', cap: 'both', widthProfile: profile };

  it('interpolates without leaving the stops and holds equal stops exactly', () => {
    expect(widthsAt(profile, [0, 0.3, 0.5, 1, 4])).toEqual([1, 3, 3, 0.5, 0.5]);
    const w = widthAt(profile);
    for (let i = 0; i <= 50; i++) expect(w(i / 50)).toBeLessThanOrEqual(3);
    expect(() => widthsAt([{ position: 0, widthMm: 1 }], [0])).toThrow('invalid width profile');
  });

  it('answers the widest extent, the reversed profile and the profile of a sub-path', () => {
    expect(maxSatinWidth(satin)).toBe(3);
    expect(satinHalfExtent(satin)).toBeCloseTo(1.95);
    expect(reverseWidthProfile(satin).widthProfile!.map((s) => s.widthMm)).toEqual([0.5, 3, 3, 1]);
    const open = { subpaths: [{ anchors: [], closed: false }] };
    expect(effectiveWidthProfile(open, satin, 0)).toEqual(profile);
    expect(effectiveWidthProfile({ subpaths: [{ anchors: [], closed: true }] }, satin, 0)).toBeUndefined();
  });

  it('outlines the satin with the caps the caller agrees to, and writes it as SVG path data', () => {
    const anchor = (x: number) => ({ p: { x, y: 0 }, hIn: null, hOut: null, smooth: false });
    const line = { subpaths: [{ anchors: [anchor(0), anchor(10)], closed: false }] };
    const even: SatinParams = {
      ...satin,
      cap: 'auto',
      widthProfile: [
        { position: 0, widthMm: 2 },
        { position: 1, widthMm: 2 },
      ],
    };
    const asked: number[] = [];
    const [ring] = satinOutline(line, even, (end, half) => (asked.push(end.x, half), end.x > 5))!;
    expect(asked).toEqual([0, 1, 10, 1]);
    expect(Math.max(...ring!.map((p) => p.x))).toBeCloseTo(11, 9);
    expect(Math.min(...ring!.map((p) => p.x))).toBeCloseTo(0, 9);
    const svg = satinOutlineSvg(line, { ...even, cap: 'none' })!;
    expect(svg).toMatch(/^M 0 -1 L 0\.1\d* -1 L /);
    expect(svg.endsWith(' L 0 1 Z')).toBe(true);
    expect(satinOutline(line, { ...even, widthProfile: undefined })).toBeUndefined();
  });
});

describe('gradient pairs and position compensation', () => {
  const fill = (gradient?: object) =>
    ({ params: { mode: 'fill', angleDeg: 45, spacingMm: 0.24, maxStitchLenMm: 4, pullCompMm: 0.2, underlay: 'none', gradient } }) as DesignObject;

  it('tells the primary from its partner', () => {
    expect([isGradientPrimary(fill({ colorId: 'a', position: 0.5, width: 0.5 })), isGradientPartner(fill())]).toEqual([true, false]);
    expect([isGradientPrimary(fill({ colorId: 'a', position: 0.5, width: 0.5, part: 2 })), isGradientPartner(fill({ part: 2 }))]).toEqual([false, true]);
  });

  it('leaves ITH and appliqué out and refuses multi-hoop exports', () => {
    expect(compensationExcluded({ params: { mode: 'applique' } } as DesignObject)).toBe(true);
    expect(compensationExcluded(fill())).toBe(false);
    expect(compensationMultiHoopError({}, true)).toEqual({ key: 'position.error.multihoop' });
    expect(compensationMultiHoopError({}, false)).toBeUndefined();
  });
});
