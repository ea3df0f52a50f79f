import { describe, expect, it } from 'vitest';
import { defaultSettings } from '../../stores/settings/defaults';
import { affineAngle, applyAffine, composeAffine, invertAffine, validateAffine, validateStitchFrame } from '../affine';
import type { Affine, Hoop } from '.';
import { isValidHoop, hoopMountSide, newProject } from '.';

const settings = defaultSettings();

describe('projects and hoops', () => {
  it('starts a new design from copies of the default palette and hoop, frozen', () => {
    const p = newProject(settings);
    expect(p.designName).toBe('Neues Design');
    expect(p.palette).toEqual(settings.defaultPalette);
    expect(p.palette[0]).not.toBe(settings.defaultPalette[0]);
    expect(p.hoop).toEqual(settings.defaultHoop);
    expect(p.image).toBeNull();
    expect(() => (p.palette as unknown[]).push({})).toThrow(TypeError);
  });

  it.each<[string, Hoop, boolean]>([
    ['positive sizes', { name: 'A', widthMm: 100, heightMm: 130 }, true],
    ['a known mount side', { name: 'A', widthMm: 100, heightMm: 130, mountSide: 'inner' }, true],
    ['a zero width', { name: 'A', widthMm: 0, heightMm: 130 }, false],
    ['an infinite height', { name: 'A', widthMm: 10, heightMm: Infinity }, false],
    ['an unknown mount side', { name: 'A', widthMm: 10, heightMm: 10, mountSide: 'top' as never }, false],
  ])('a hoop with %s is valid: %s', (_name, hoop, valid) => {
    expect(isValidHoop(hoop)).toBe(valid);
  });

  it('reads an absent mount side as left', () => {
    expect(hoopMountSide({ name: 'A', widthMm: 1, heightMm: 1 })).toBe('left');
  });
});

describe('affine transforms', () => {
  const rotate90: Affine = [0, 1, -1, 0, 0, 0];
  const shift: Affine = [1, 0, 0, 1, 10, 0];

  it('composes with the right-hand transform applied first and inverts exactly', () => {
    expect(applyAffine(composeAffine(rotate90, shift), { x: 1, y: 0 })).toEqual({ x: 0, y: 11 });
    const m = composeAffine(shift, [2, 0, 0, 4, 1, 1]);
    expect(applyAffine(invertAffine(m), applyAffine(m, { x: 3, y: -2 }))).toEqual({ x: 3, y: -2 });
  });

  it('refuses singular transforms', () => {
    expect(() => invertAffine([1, 2, 2, 4, 0, 0])).toThrow('singular affine transform');
    expect(() => invertAffine([1e-7, 0, 0, 1e-7, 0, 0])).toThrow('singular affine transform');
  });

  it('maps angles into [0, 360)', () => {
    expect(affineAngle(rotate90, 0)).toBeCloseTo(90);
    expect(affineAngle([-1, 0, 0, 1, 0, 0], 90)).toBeCloseTo(90);
    expect(affineAngle([1, 0, 0, -1, 0, 0], 90)).toBeCloseTo(270);
    expect(affineAngle([1, 0, 0, 1, 0, 0], 0)).toBe(0);
  });

  it.each<[string, unknown, string | null]>([
    ['six finite numbers', [1, 0, 0, 1, 2, 3], null],
    ['five numbers', [1, 0, 0, 1, 2], 'invalid affine transform'],
    ['a text', [1, 0, 0, '1', 2, 3], 'invalid affine transform'],
    ['NaN', [1, 0, 0, NaN, 2, 3], 'invalid affine transform'],
    ['a singular matrix', [0, 0, 0, 0, 2, 3], 'invalid affine transform'],
  ])('a stored transform of %s', (_name, value, error) => {
    if (error) expect(() => validateAffine(value)).toThrow(error);
    else expect(validateAffine(value)).toEqual(value);
  });

  it('accepts only rigid stitch frames', () => {
    const c = Math.cos(0.3);
    const s = Math.sin(0.3);
    expect(validateStitchFrame([c, s, -s, c, 4, 5])).toEqual([c, s, -s, c, 4, 5]);
    expect(() => validateStitchFrame([2, 0, 0, 2, 0, 0])).toThrow('non-rigid stitch frame');
    expect(() => validateStitchFrame([1, 0, 0.1, 1, 0, 0])).toThrow('non-rigid stitch frame');
  });
});
