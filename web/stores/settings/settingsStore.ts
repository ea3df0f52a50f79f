// The settings store: the user's application-wide preferences as one small
// reactive store, loaded once from local storage and written back whole after
// every change.
//
//   const settings = settingsStore();
//   settings.patch('fill', { spacingMm: 0.3 });
//   settings.resetGroup('machine');
//   const params = newFillParams();          // a copy for a new object
//
// Each window and each worker holds its own instance; a worker has no storage
// and starts from the defaults.

import { writable, type Readable } from 'svelte/store';
import { ithTemplate, type PathLike } from '../../engine/ith';
import { defaultSettings, INVENTORY_KEYS, SETTINGS_GROUPS, type ParamsRecord, type Settings, type SettingsGroup, type SettingsKey } from './defaults';
import type { Hoop, PaletteEntry } from '../../document/model';
import { clampSatinWidth, loadSettings, persistedRecord, storeSettings, type LoadedSettings } from './loadSettings';

export { clampSatinWidth } from './loadSettings';

/** The settings whose value is a parameter record and can be patched field by field. */
export type RecordSettingsKey = 'fill' | 'satin' | 'ith' | 'quilt' | 'running' | 'applique';

export interface SettingsStore extends Readable<LoadedSettings> {
  current(): LoadedSettings;
  set<K extends SettingsKey>(key: K, value: Settings[K]): void;
  patch<K extends RecordSettingsKey>(key: K, partial: Partial<Settings[K]>): void;
  resetGroup(group: SettingsGroup): void;
  /** All defaults, except the hoops, the default hoop and the default palette. */
  reset(): void;
  /** Just the hoops, the default hoop and the default palette. */
  resetInventory(): void;
}

function pick(source: Settings, keys: readonly SettingsKey[]): Partial<Settings> {
  return Object.fromEntries(keys.map((k) => [k, source[k]]));
}

export function createSettingsStore(): SettingsStore {
  const loaded = loadSettings();
  let state: LoadedSettings = loaded.settings;
  if (loaded.dirty) storeSettings(state);
  const store = writable(state);

  const commit = (next: LoadedSettings, record: Settings) => {
    storeSettings(record);
    state = next;
    store.set(state);
  };
  const takeRecord = (changes: Partial<Settings>) => {
    const record = { ...persistedRecord(state), ...changes };
    commit(record, record);
  };
  const setValue = (key: SettingsKey, value: unknown) => {
    commit({ ...state, [key]: value }, { ...persistedRecord(state), [key]: value });
  };

  return {
    subscribe: store.subscribe,
    current: () => state,
    set: setValue,
    patch: (key, partial) => setValue(key, { ...state[key], ...partial }),
    resetGroup: (group) => takeRecord(pick(defaultSettings(), SETTINGS_GROUPS[group])),
    reset: () => {
      const record = { ...defaultSettings(), ...pick(state, INVENTORY_KEYS) };
      commit(record, record);
    },
    resetInventory: () => takeRecord(pick(defaultSettings(), INVENTORY_KEYS)),
  };
}

let instance: SettingsStore | null = null;

/** The page's settings store, created (and loaded) on first use. */
export function settingsStore(): SettingsStore {
  instance ??= createSettingsStore();
  return instance;
}

const current = () => settingsStore().current();

// Copies for new objects: a new object never shares a record with the settings.
export const newFillParams = (s: Settings = current()): ParamsRecord => ({ ...s.fill });
export const newSatinParams = (s: Settings = current()): ParamsRecord => {
  const { autoDensity: _dropped, ...satin } = s.satin;
  return { ...satin, mode: s.satin.mode, widthMm: clampSatinWidth(satin.widthMm) };
};
export const newQuiltParams = (s: Settings = current()): ParamsRecord => ({ ...s.quilt });
export const newRunningParams = (s: Settings = current()): ParamsRecord => ({ ...s.running });
export const newAppliqueParams = (s: Settings = current()): ParamsRecord => ({ ...s.applique });
/** The engine's "turn-flat" template for the path, with the settings' four ITH values over it. */
export const newIthParams = (path: PathLike, s: Settings = current()): ParamsRecord => {
  const { stitchLenMm, passes, frontSeamOffsetMm, allowanceMm } = s.ith;
  return { ...ithTemplate(path, 'turn-flat'), stitchLenMm, passes, frontSeamOffsetMm, allowanceMm };
};
export const newDefaultHoop = (s: Settings = current()): Hoop => ({ ...s.defaultHoop });
export const newDefaultPalette = (s: Settings = current()): PaletteEntry[] =>
  s.defaultPalette.map((e) => ({
    ...e,
    ...(e.thread && { thread: { ...e.thread } }),
    ...(e.catalogRef && { catalogRef: { ...e.catalogRef } }),
  }));

/** The five values every stitch job carries and every cached plan is keyed by. */
export interface SettingsSnapshot {
  readonly maxSatinStitchMm: number;
  readonly runningDynamicStrength: number;
  readonly trimThresholdMm: number;
  readonly tieStitchMm: number;
  readonly machineSpeedSpm: number;
}

export function settingsSnapshot(s: Settings = current()): SettingsSnapshot {
  const { maxSatinStitchMm, runningDynamicStrength, trimThresholdMm, tieStitchMm, machineSpeedSpm } = s;
  return { maxSatinStitchMm, runningDynamicStrength, trimThresholdMm, tieStitchMm, machineSpeedSpm };
}

/** Writes a snapshot's five values into the store, as a run with no worker needs them. */
export function applySettingsSnapshot(snap: SettingsSnapshot, store: SettingsStore = settingsStore()): void {
  for (const key of Object.keys(settingsSnapshot(store.current())) as (keyof SettingsSnapshot)[]) store.set(key, snap[key]);
}

/** The snapshot's key: its five values joined by "|". */
export function snapshotKey(snap: SettingsSnapshot): string {
  return [snap.maxSatinStitchMm, snap.runningDynamicStrength, snap.trimThresholdMm, snap.tieStitchMm, snap.machineSpeedSpm].join('|');
}
