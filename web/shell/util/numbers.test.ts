import { describe, expect, it } from 'vitest';
import { normalizeAngle180, parseFieldNumber, parseLocaleNumber, roundTo, scaleForOuterSize, scaleForSize } from './numbers';

describe('parseLocaleNumber', () => {
  it.each([
    { input: '1.234,5', style: 'de', expected: 1234.5 },
    { input: '1.5', style: 'de', expected: 1.5 },
    { input: ' -2,25 ', style: 'de', expected: -2.25 },
    { input: '1,234.5', style: 'en', expected: 1234.5 },
    { input: '12.', style: 'en', expected: 12 },
    { input: '.5', style: 'de', expected: 0.5 },
    { input: '+3', style: 'en', expected: 3 },
    { input: '1e3', style: 'en', expected: null },
    { input: '', style: 'de', expected: null },
    { input: '.', style: 'de', expected: null },
    { input: '12 mm', style: 'de', expected: null },
    { input: '1'.repeat(400), style: 'en', expected: null },
  ] as const)('$input ($style) -> $expected', ({ input, style, expected }) => {
    expect(parseLocaleNumber(input, style)).toBe(expected);
  });

  it('reads field numbers by interface language and ignores no-break spaces', () => {
    expect(parseFieldNumber('2,5', 'fr')).toBe(2.5);
    expect(parseFieldNumber('2,5', 'en')).toBe(25);
    expect(parseFieldNumber('1\u202f234,5', 'fr')).toBe(1234.5);
    expect(parseFieldNumber('1\u00a0234.5', 'en')).toBe(1234.5);
  });
});

describe('panel value rules', () => {
  it('rounds halves upwards', () => {
    expect(roundTo(2.5, 0)).toBe(3);
    expect(roundTo(-2.5, 0)).toBe(-2);
    expect(roundTo(1.23456, 2)).toBe(1.23);
  });

  it.each([
    [-30, 150],
    [180, 0],
    [-180, 0],
    [405, 45],
    [-1e-15, 0],
  ])('normalizeAngle180(%s) = %s', (input, expected) => {
    expect(Object.is(normalizeAngle180(input), expected)).toBe(true);
  });

  it('scales one side to a target size, the other with the ratio or not', () => {
    expect(scaleForSize(20, 10, 40, 'w', true)).toEqual({ sx: 2, sy: 2 });
    expect(scaleForSize(20, 10, 40, 'h', false)).toEqual({ sx: 1, sy: 4 });
    expect(scaleForSize(0, 10, 40, 'w', true)).toBeNull();
    expect(scaleForSize(20, 10, 0, 'w', true)).toBeNull();
  });

  it('keeps the drawn margin fixed when scaling to an outer size', () => {
    expect(scaleForOuterSize(10, 12, 22)).toBe(2);
    expect(scaleForOuterSize(10, 12, 2)).toBeNull();
    expect(scaleForOuterSize(0, 12, 22)).toBeNull();
  });
});
