import { describe, expect, it } from 'vitest';
import { engineDefaults, engineLimits, snapOf } from './defaults';

describe('engine defaults', () => {
  it('holds every mode, the settings, 18 hoops and the 12-colour palette', () => {
    expect(engineDefaults.running).toEqual({ mode: 'running', stitchLenMm: 2.5, bean: false });
    expect(engineDefaults.fill.spacingMm).toBe(0.24);
    expect(engineDefaults.applique.coverStitch).toBe('satin');
    expect(snapOf(engineDefaults)).toEqual({
      maxSatinStitchMm: 8,
      runningDynamicStrength: 4,
      trimThresholdMm: 8,
      tieStitchMm: 0.7,
      machineSpeedSpm: 600,
    });
    expect(engineDefaults.hoops).toHaveLength(18);
    expect(engineDefaults.defaultHoop).toEqual({ name: 'bernette S (100 × 100 mm)', widthMm: 100, heightMm: 100 });
    expect(engineDefaults.defaultPalette.map((e) => e.id)).toEqual([
      'th-black',
      'th-white',
      'th-red',
      'th-blue',
      'th-green',
      'th-yellow',
      'th-orange',
      'th-purple',
      'th-pink',
      'th-brown',
      'th-gray',
      'th-skin',
    ]);
    expect(engineDefaults.defaultPalette.every((e) => e.locked)).toBe(true);
    expect(Object.isFrozen(engineDefaults.fill)).toBe(true);
    expect('limits' in engineDefaults || 'omitted' in engineDefaults).toBe(false);
    expect(engineLimits.satinWidthMm).toEqual({ min: 1, max: 8 });
    expect(engineLimits.ith.allowanceMm).toEqual({ min: 0, max: 100 });
  });
});
