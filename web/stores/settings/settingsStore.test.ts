import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { instantiateEngine } from '../../engine/engine';
import { rectanglePath } from '../../engine/geometry';
import { installIthEngine } from '../../engine/ith';
import { MemoryStorage } from '../../platform/testing/memoryStorage';
import { BUILT_IN_HOOPS, defaultSettings, SETTINGS_KEYS } from './defaults';
import { FILL_ZIGZAG_MARKER, SATIN_MAX_MARKER, SETTINGS_STORAGE_KEY } from './loadSettings';
import { applySettingsSnapshot, createSettingsStore, newDefaultPalette, newIthParams, newSatinParams, snapshotKey, settingsSnapshot } from './settingsStore';

let storage: MemoryStorage;
beforeEach(() => {
  storage = new MemoryStorage();
  vi.stubGlobal('localStorage', storage);
});
afterEach(() => vi.unstubAllGlobals());

const MARKERS = { [SATIN_MAX_MARKER]: '1', [FILL_ZIGZAG_MARKER]: '1' };
function seed(record: unknown, markers: Record<string, string> = MARKERS) {
  storage.setItem(SETTINGS_STORAGE_KEY, typeof record === 'string' ? record : JSON.stringify(record));
  for (const [k, v] of Object.entries(markers)) storage.setItem(k, v);
}
const stored = () => JSON.parse(storage.getItem(SETTINGS_STORAGE_KEY)!);
const hoop = (name: string, widthMm: number, heightMm: number, extra = {}) => ({ name, widthMm, heightMm, ...extra });

describe('first start', () => {
  it('loads all defaults, sets both markers and writes nothing else until the first change', () => {
    const settings = createSettingsStore();
    expect(settings.current()).toEqual(defaultSettings());
    expect([...storage.entries.keys()].sort()).toEqual([FILL_ZIGZAG_MARKER, SATIN_MAX_MARKER]);
    settings.set('trimThresholdMm', 12);
    expect(Object.keys(stored())).toEqual(SETTINGS_KEYS);
  });

  it.each(['{not json', '[1,2]', '42', 'null'])('reads the unparsable or foreign record %s as the defaults', (text) => {
    seed(text, {});
    expect(createSettingsStore().current()).toEqual(defaultSettings());
    expect(storage.getItem(SATIN_MAX_MARKER)).toBe('1');
  });

  it('runs from the defaults when storage throws, and the state still changes', () => {
    storage.failing = true;
    const settings = createSettingsStore();
    settings.set('machineSpeedSpm', 900);
    expect(settings.current().machineSpeedSpm).toBe(900);
  });
});

describe('load rules', () => {
  it.each([
    { name: 'hoop list of invalid hoops', record: { hoops: [hoop('A', 0, 10), hoop('B', 10, 0)] }, key: 'hoops', expected: BUILT_IN_HOOPS },
    {
      name: 'one valid and one invalid hoop, unknown mount side dropped',
      record: { hoops: [hoop('A', 100, 80, { mountSide: 'top', colour: 'x' }), hoop('B', -1, 10)] },
      key: 'hoops',
      expected: [hoop('A', 100, 80)],
    },
    { name: 'default hoop of the wrong shape', record: { defaultHoop: 'Mini' }, key: 'defaultHoop', expected: BUILT_IN_HOOPS[0] },
    {
      name: 'satin width above the range',
      record: { satin: { widthMm: 12, autoDensity: true } },
      key: 'satin',
      expected: { ...defaultSettings().satin, widthMm: 8 },
    },
    { name: 'satin width below the range', record: { satin: { widthMm: -1 } }, key: 'satin', expected: { ...defaultSettings().satin, widthMm: 1 } },
    { name: 'older ITH allowance without front seam offset', record: { ith: { allowanceMm: 6 } }, key: 'ith', expected: defaultSettings().ith },
    {
      name: 'ITH allowance 6 with front seam offset',
      record: { ith: { allowanceMm: 6, frontSeamOffsetMm: 0.5 } },
      key: 'ith',
      expected: { ...defaultSettings().ith, allowanceMm: 6 },
    },
    {
      name: 'ITH back seam inset as front seam offset',
      record: { ith: { backSeamInsetMm: 1.2 } },
      key: 'ith',
      expected: { ...defaultSettings().ith, frontSeamOffsetMm: 1.2 },
    },
    { name: 'ITH passes out of range', record: { ith: { passes: 3, stitchLenMm: 9 } }, key: 'ith', expected: defaultSettings().ith },
    { name: 'ITH record of the wrong shape', record: { ith: [1] }, key: 'ith', expected: defaultSettings().ith },
    { name: 'number setting stored as text', record: { trimThresholdMm: '12' }, key: 'trimThresholdMm', expected: 8 },
    { name: 'parameter record stored as a list', record: { fill: [1, 2] }, key: 'fill', expected: defaultSettings().fill },
    {
      name: 'parameter field of the wrong type, a foreign mode and an unknown field',
      record: { running: { mode: 'satin', stitchLenMm: 'long', bean: true, extra: 1 } },
      key: 'running',
      expected: { mode: 'running', stitchLenMm: 2.5, bean: true, extra: 1 },
    },
    {
      name: 'palette entries forced locked',
      record: { defaultPalette: [{ id: 'a', name: 'A', hex: '#fff' }] },
      key: 'defaultPalette',
      expected: [{ id: 'a', name: 'A', hex: '#fff', locked: true }],
    },
    { name: 'empty palette', record: { defaultPalette: [] }, key: 'defaultPalette', expected: defaultSettings().defaultPalette },
    { name: 'update check off only when false', record: { checkDesktopUpdates: 0 }, key: 'checkDesktopUpdates', expected: true },
    { name: 'hold menu on only when true', record: { holdContextMenu: 'yes' }, key: 'holdContextMenu', expected: false },
  ] as const)('$name', ({ record, key, expected }) => {
    seed(record);
    expect(createSettingsStore().current()[key]).toEqual(expected);
  });

  it('keeps unknown stored keys in the state but never writes them back', () => {
    seed({ futureSwitch: true, tieStitchMm: 1 });
    const settings = createSettingsStore();
    expect(settings.current().futureSwitch).toBe(true);
    settings.set('tieStitchMm', 0.5);
    expect(stored()).not.toHaveProperty('futureSwitch');
    expect(settings.current().futureSwitch).toBe(true);
  });
});

describe('migrations', () => {
  it('moves a stored satin limit of 4 mm to 8 mm once, and leaves it when the marker is set', () => {
    seed({ maxSatinStitchMm: 4 }, { [FILL_ZIGZAG_MARKER]: '1' });
    expect(createSettingsStore().current().maxSatinStitchMm).toBe(8);
    expect(stored().maxSatinStitchMm).toBe(8);
    expect(storage.getItem(SATIN_MAX_MARKER)).toBe('1');

    seed({ maxSatinStitchMm: 4 });
    expect(createSettingsStore().current().maxSatinStitchMm).toBe(4);
  });

  it('moves a centre-zigzag fill underlay to zigzag once; afterwards the user keeps centre zigzag', () => {
    seed({ fill: { underlay: 'centerZigzag' } }, { [SATIN_MAX_MARKER]: '1' });
    const first = createSettingsStore();
    expect(first.current().fill.underlay).toBe('zigzag');
    expect(stored().fill.underlay).toBe('zigzag');
    first.patch('fill', { underlay: 'centerZigzag' });
    expect(createSettingsStore().current().fill.underlay).toBe('centerZigzag');
  });

  it('renames the old bernette M hoop in the list and as default hoop', () => {
    const old = hoop('bernette M (130 × 180 mm)', 130, 180);
    seed({ hoops: [old, hoop('X', 130, 180)], defaultHoop: old });
    const s = createSettingsStore().current();
    const renamed = hoop('bernette M (120 × 180 mm)', 120, 180);
    expect(s.hoops).toEqual([renamed, hoop('X', 130, 180)]);
    expect(s.defaultHoop).toEqual(renamed);
    expect(stored().defaultHoop).toEqual(renamed);
  });

  it('writes a fill record with the retired turn style at once, without it', () => {
    seed({ fill: { turnStyle: 'sharp', spacingMm: 0.3 } });
    createSettingsStore();
    expect(stored().fill).toEqual({ ...defaultSettings().fill, spacingMm: 0.3 });
  });

  it('writes nothing when a stored record needs no change', () => {
    seed({ trimThresholdMm: 10 });
    const before = storage.getItem(SETTINGS_STORAGE_KEY);
    createSettingsStore();
    expect(storage.getItem(SETTINGS_STORAGE_KEY)).toBe(before);
  });
});

describe('changes and resets', () => {
  it('keeps every change across a restart', () => {
    const settings = createSettingsStore();
    settings.set('badAngle', { ...settings.current().badAngle, enabled: true, fromDeg: 40 });
    settings.set('machineSpeedSpm', 800);
    const again = createSettingsStore().current();
    expect(again.badAngle).toEqual({ enabled: true, fromDeg: 40, toDeg: 75 });
    expect(again.machineSpeedSpm).toBe(800);
  });

  it('restores one group and leaves the others', () => {
    const settings = createSettingsStore();
    settings.set('trimThresholdMm', 20);
    settings.set('badAngle', { enabled: true, fromDeg: 10, toDeg: 20 });
    settings.patch('fill', { spacingMm: 0.5 });
    settings.resetGroup('machine');
    const s = createSettingsStore().current();
    expect([s.trimThresholdMm, s.badAngle]).toEqual([8, defaultSettings().badAngle]);
    expect(s.fill.spacingMm).toBe(0.5);
  });

  it('a full reset keeps the inventory; the inventory reset restores just that', () => {
    const settings = createSettingsStore();
    const mine = [hoop('Mine', 90, 90)];
    settings.set('hoops', mine);
    settings.set('freehandSmoothing', 7);
    settings.reset();
    expect(settings.current().hoops).toEqual(mine);
    expect(settings.current().freehandSmoothing).toBe(1);
    settings.set('freehandSmoothing', 7);
    settings.resetInventory();
    expect(settings.current().hoops).toEqual(BUILT_IN_HOOPS);
    expect(settings.current().freehandSmoothing).toBe(7);
  });

  it('publishes each change to subscribers', () => {
    const settings = createSettingsStore();
    const seen: number[] = [];
    const stop = settings.subscribe((s) => seen.push(s.tieStitchMm));
    settings.set('tieStitchMm', 1.1);
    stop();
    expect(seen).toEqual([0.7, 1.1]);
  });
});

describe('copies for new objects and the engine snapshot', () => {
  it('copies records so that a new object shares nothing with the settings', () => {
    const withThread = { ...defaultSettings(), defaultPalette: [{ id: 'a', name: 'A', hex: '#000', thread: { manufacturer: 'm', series: 's', code: '1' } }] };
    const copy = newDefaultPalette(withThread);
    expect(copy).toEqual(withThread.defaultPalette);
    expect(copy[0]!.thread).not.toBe(withThread.defaultPalette[0]!.thread);
    const satin = newSatinParams({ ...defaultSettings(), satin: { mode: 'satin', widthMm: 11, autoDensity: true } });
    expect(satin).toEqual({ mode: 'satin', widthMm: 8 });
  });

  it("starts a new ITH object from the engine template with the settings' four values", async () => {
    const wasm = fileURLToPath(new URL('../../../build/wasm/engine/wasm/tessaline-engine.wasm', import.meta.url));
    installIthEngine(await instantiateEngine(new WebAssembly.Module(readFileSync(wasm))));
    const ith = { stitchLenMm: 3, passes: 1 as const, frontSeamOffsetMm: 0, allowanceMm: 8 };
    const params = newIthParams(rectanglePath(0, 0, 100, 60), { ...defaultSettings(), ith });
    expect(params).toMatchObject({ mode: 'ith', kind: 'turn-flat', ...ith });
    expect(params.openings).toEqual([{ ring: 0, position: 0.65625, lengthMm: 30, purpose: 'turn' }]);
    expect((params.steps as { id: string }[]).map((s) => s.id)).toEqual(['placement', 'front', 'fix', 'motif', 'back', 'seam', 'finish']);
  });

  it('keys the snapshot by its five values', () => {
    expect(snapshotKey(settingsSnapshot(defaultSettings()))).toBe('8|4|8|0.7|600');
  });

  it('writes a snapshot back into the store and keeps it', () => {
    const store = createSettingsStore();
    const snap = { maxSatinStitchMm: 6, runningDynamicStrength: 2, trimThresholdMm: 5, tieStitchMm: 0.5, machineSpeedSpm: 800 };
    applySettingsSnapshot(snap, store);
    expect(settingsSnapshot(store.current())).toEqual(snap);
    expect(settingsSnapshot(createSettingsStore().current())).toEqual(snap);
  });
});
