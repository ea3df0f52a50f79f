// The settings' built-in values: hoops, palette, stitch defaults, and which
// keys each reset group restores.

import type { Hoop, PaletteEntry } from '../../document/model';
import { engineDefaults } from '../../engine/defaults';

/** A stitch-parameter record: its mode and the fields of that mode. */
export interface ParamsRecord {
  readonly mode: string;
  readonly [field: string]: unknown;
}

export interface IthDefaults {
  readonly stitchLenMm: number;
  readonly passes: 1 | 2;
  readonly frontSeamOffsetMm: number;
  readonly allowanceMm: number;
}

export interface BadAngleCheck {
  readonly enabled: boolean;
  readonly fromDeg: number;
  readonly toDeg: number;
}

export interface Settings {
  readonly hoops: readonly Hoop[];
  readonly defaultHoop: Hoop;
  readonly defaultPalette: readonly PaletteEntry[];
  readonly fill: ParamsRecord;
  readonly satin: ParamsRecord;
  readonly ith: IthDefaults;
  readonly quilt: ParamsRecord;
  readonly running: ParamsRecord;
  readonly applique: ParamsRecord;
  readonly maxSatinStitchMm: number;
  readonly runningDynamicStrength: number;
  readonly trimThresholdMm: number;
  readonly tieStitchMm: number;
  readonly machineSpeedSpm: number;
  readonly badAngle: BadAngleCheck;
  readonly multiHoopEnabled: boolean;
  readonly multiHoopOverlapMm: number;
  readonly multiHoopKeepWhole: boolean;
  readonly stitchOverlapMm: number;
  readonly checkDesktopUpdates: boolean;
  readonly freehandSmoothing: number;
  readonly showCalcPause: boolean;
  readonly holdContextMenu: boolean;
  readonly hideStatusBar: boolean;
}
export type SettingsKey = keyof Settings;

// The values are the engine's defaults record, read from the one data file
// the engine compiles in, so the page and the engine cannot disagree.
const d = engineDefaults;

export const BUILT_IN_HOOPS: readonly Hoop[] = d.hoops;

export const BUILT_IN_PALETTE: readonly PaletteEntry[] = d.defaultPalette.map((e) => ({ ...e, locked: true as const }));

const params = (record: Readonly<Record<string, unknown>>): ParamsRecord => structuredClone(record) as ParamsRecord;

/** A fresh record of every default; nothing in it is shared with another call. */
export function defaultSettings(): Settings {
  return {
    hoops: BUILT_IN_HOOPS.map((h) => ({ ...h })),
    defaultHoop: { ...BUILT_IN_HOOPS[0]! },
    defaultPalette: BUILT_IN_PALETTE.map((p) => ({ ...p })),
    fill: params(d.fill),
    satin: params(d.satin),
    ith: { ...d.ith, passes: d.ith.passes === 1 ? 1 : 2 },
    quilt: params(d.quilt),
    running: params(d.running),
    applique: params(d.applique),
    maxSatinStitchMm: d.maxSatinStitchMm,
    runningDynamicStrength: d.runningDynamicStrength,
    trimThresholdMm: d.trimThresholdMm,
    tieStitchMm: d.tieStitchMm,
    machineSpeedSpm: d.machineSpeedSpm,
    badAngle: { ...d.badAngle },
    multiHoopEnabled: d.multiHoopEnabled,
    multiHoopOverlapMm: d.multiHoopOverlapMm,
    multiHoopKeepWhole: d.multiHoopKeepWhole,
    stitchOverlapMm: d.stitchOverlapMm,
    checkDesktopUpdates: d.checkDesktopUpdates,
    freehandSmoothing: d.freehandSmoothing,
    showCalcPause: d.showCalcPause,
    holdContextMenu: d.holdContextMenu,
    hideStatusBar: d.hideStatusBar,
  };
}

/** Every persisted key, in the order of the stored record. */
export const SETTINGS_KEYS = Object.keys(defaultSettings()) as readonly SettingsKey[];

export const SETTINGS_GROUPS = {
  general: ['checkDesktopUpdates', 'freehandSmoothing', 'showCalcPause', 'holdContextMenu'],
  hoops: ['hoops', 'defaultHoop'],
  colors: ['defaultPalette'],
  stitch: ['ith', 'quilt', 'fill', 'satin', 'running', 'applique', 'maxSatinStitchMm', 'runningDynamicStrength'],
  machine: ['trimThresholdMm', 'tieStitchMm', 'machineSpeedSpm', 'badAngle'],
  multihoop: ['multiHoopEnabled', 'multiHoopOverlapMm', 'multiHoopKeepWhole', 'stitchOverlapMm'],
} as const satisfies Record<string, readonly SettingsKey[]>;
export type SettingsGroup = keyof typeof SETTINGS_GROUPS;

/** The keys of the inventory: kept by a full reset, restored by `resetInventory`. */
export const INVENTORY_KEYS = ['hoops', 'defaultHoop', 'defaultPalette'] as const satisfies readonly SettingsKey[];
