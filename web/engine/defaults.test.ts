import { describe, expect, it } from 'vitest';
import {
  MIGRATE_FILL_UNDERLAY_ZIGZAG,
  MIGRATE_SATIN_MAX_8,
  SETTINGS_KEY,
  engineDefaults,
  readStoredSettings,
  snapOf,
} from './defaults';

class MemoryStorage {
  items = new Map<string, string>();
  constructor(init: Record<string, unknown> = {}) {
    for (const [k, v] of Object.entries(init)) this.items.set(k, typeof v === 'string' ? v : JSON.stringify(v));
  }
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.items.set(key, value);
  }
  stored() {
    return JSON.parse(this.items.get(SETTINGS_KEY) ?? 'null');
  }
}

const withStored = (record: unknown, extra: Record<string, string> = {}) =>
  new MemoryStorage({ [SETTINGS_KEY]: record, ...extra });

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
      'th-black', 'th-white', 'th-red', 'th-blue', 'th-green', 'th-yellow',
      'th-orange', 'th-purple', 'th-pink', 'th-brown', 'th-gray', 'th-skin',
    ]);
    expect(engineDefaults.defaultPalette.every((e) => e.locked)).toBe(true);
    expect(Object.isFrozen(engineDefaults.fill)).toBe(true);
    expect('limits' in engineDefaults).toBe(false);
  });
});

describe('readStoredSettings', () => {
  it('gives the defaults with nothing stored, unreadable JSON or failing storage', () => {
    const failing = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('denied'); } };
    for (const storage of [null, new MemoryStorage(), withStored('{not json'), failing]) {
      const s = readStoredSettings(storage);
      expect(s.trimThresholdMm).toBe(8);
      expect(s.tieStitchMm).toBe(0.7);
      expect(s.defaultHoop.widthMm).toBe(100);
      expect(s.defaultHoop.heightMm).toBe(100);
    }
  });

  it('merges mode groups key by key and reads the two flags strictly', () => {
    const s = readStoredSettings(
      withStored({ running: { stitchLenMm: 3 }, badAngle: { enabled: true }, checkDesktopUpdates: 'no', holdContextMenu: 1, tieStitchMm: 1 }),
    );
    expect(s.running).toEqual({ mode: 'running', stitchLenMm: 3, bean: false });
    expect(s.badAngle).toEqual({ enabled: true, fromDeg: 55, toDeg: 75 });
    expect(s.checkDesktopUpdates).toBe(true);
    expect(s.holdContextMenu).toBe(false);
    expect(s.tieStitchMm).toBe(1);
    expect(readStoredSettings(withStored({ checkDesktopUpdates: false })).checkDesktopUpdates).toBe(false);
  });

  it.each([
    ['a stitch length out of range', { stitchLenMm: 7 }, { stitchLenMm: 2.5 }],
    ['three passes', { passes: 3 }, { passes: 2 }],
    ['the older seam inset', { backSeamInsetMm: 2 }, { frontSeamOffsetMm: 2 }],
    ['the old allowance without a seam offset', { allowanceMm: 6 }, { allowanceMm: 5 }],
    ['the old allowance with a seam offset', { allowanceMm: 6, frontSeamOffsetMm: 1 }, { allowanceMm: 6, frontSeamOffsetMm: 1 }],
    ['an allowance out of range', { allowanceMm: 101 }, { allowanceMm: 5 }],
  ])('reads the in-the-hoop defaults: %s', (_name, ith, expected) => {
    expect(readStoredSettings(withStored({ ith })).ith).toMatchObject(expected);
  });

  it('keeps only valid stored hoops and falls back to the built-in list', () => {
    const s = readStoredSettings(
      withStored({
        hoops: [{ name: 'A', widthMm: 50, heightMm: 60, mountSide: 'up' }, { name: 'B', widthMm: -1, heightMm: 5 }, { name: 'C', widthMm: 9, heightMm: 9, mountSide: 'inner' }],
        defaultHoop: { name: 'C', widthMm: 9, heightMm: 9 },
      }),
    );
    expect(s.hoops).toEqual([{ name: 'A', widthMm: 50, heightMm: 60 }, { name: 'C', widthMm: 9, heightMm: 9, mountSide: 'inner' }]);
    expect(s.defaultHoop.name).toBe('C');
    const none = readStoredSettings(withStored({ hoops: [{ name: 'bad' }] }));
    expect(none.hoops).toEqual(engineDefaults.hoops);
    expect(none.defaultHoop).toEqual(engineDefaults.defaultHoop);
  });

  it('locks every stored palette entry and ignores an empty palette', () => {
    const s = readStoredSettings(withStored({ defaultPalette: [{ id: 'x', hex: '#000000', name: 'X', locked: false }] }));
    expect(s.defaultPalette).toEqual([{ id: 'x', hex: '#000000', name: 'X', locked: true }]);
    expect(readStoredSettings(withStored({ defaultPalette: [] })).defaultPalette).toHaveLength(12);
  });

  it('cleans satin and fill keys, clamps the satin width and writes the record back', () => {
    const storage = withStored({ satin: { widthMm: 12, autoDensity: true }, fill: { turnStyle: 'x', angleDeg: 30 } });
    const s = readStoredSettings(storage);
    expect(s.satin.widthMm).toBe(8);
    expect('autoDensity' in s.satin).toBe(false);
    expect('turnStyle' in s.fill).toBe(false);
    expect(s.fill.angleDeg).toBe(30);
    expect(storage.stored()).toEqual({ satin: { widthMm: 12 }, fill: { angleDeg: 30 } });
  });

  it('renames the old bernette M hoop in the list and as default hoop', () => {
    const old = { name: 'bernette M (130 × 180 mm)', widthMm: 130, heightMm: 180 };
    const storage = withStored({ hoops: [old], defaultHoop: old });
    const s = readStoredSettings(storage);
    const renamed = { name: 'bernette M (120 × 180 mm)', widthMm: 120, heightMm: 180 };
    expect(s.hoops).toEqual([renamed]);
    expect(s.defaultHoop).toEqual(renamed);
    expect(storage.stored().defaultHoop).toEqual(renamed);
  });

  it('runs each one-time migration once, guarded by its marker', () => {
    const storage = withStored({ maxSatinStitchMm: 4, fill: { underlay: 'centerZigzag' } });
    const first = readStoredSettings(storage);
    expect(first.maxSatinStitchMm).toBe(8);
    expect(first.fill.underlay).toBe('zigzag');
    expect(storage.getItem(MIGRATE_SATIN_MAX_8)).toBe('1');
    expect(storage.getItem(MIGRATE_FILL_UNDERLAY_ZIGZAG)).toBe('1');

    // The user chooses the old values again: they now stay.
    storage.setItem(SETTINGS_KEY, JSON.stringify({ maxSatinStitchMm: 4, fill: { underlay: 'centerZigzag' } }));
    const second = readStoredSettings(storage);
    expect(second.maxSatinStitchMm).toBe(4);
    expect(second.fill.underlay).toBe('centerZigzag');
  });

  it('keeps maxSatinStitchMm within 1 to 8', () => {
    expect(readStoredSettings(withStored({ maxSatinStitchMm: 20 }), ).maxSatinStitchMm).toBe(8);
    expect(readStoredSettings(withStored({ maxSatinStitchMm: 0.5 }, { [MIGRATE_SATIN_MAX_8]: '1' })).maxSatinStitchMm).toBe(1);
  });
});
