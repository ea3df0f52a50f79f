// The settings' built-in values: hoops, palette, stitch defaults, and which
// keys each reset group restores.

export type MountSide = 'left' | 'right' | 'both' | 'inner' | 'none';
export const MOUNT_SIDES: readonly MountSide[] = ['left', 'right', 'both', 'inner', 'none'];

export interface Hoop {
  readonly name: string;
  readonly widthMm: number;
  readonly heightMm: number;
  /** Absent means "left". */
  readonly mountSide?: MountSide;
}

export interface ThreadIdentity {
  readonly manufacturer: string;
  readonly series: string;
  readonly code: string;
}
export interface CatalogRef {
  readonly catalogId: string;
  readonly entryId: string;
  readonly revision: string;
}
export interface PaletteEntry {
  readonly id: string;
  readonly name: string;
  readonly hex: string;
  readonly locked?: true;
  readonly thread?: ThreadIdentity;
  readonly catalogRef?: CatalogRef;
}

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

const hoop = (name: string, widthMm: number, heightMm: number): Hoop => ({ name, widthMm, heightMm });

export const BUILT_IN_HOOPS: readonly Hoop[] = [
  hoop('bernette S (100 × 100 mm)', 100, 100),
  hoop('bernette M (120 × 180 mm)', 120, 180),
  hoop('bernette L (140 × 260 mm)', 140, 260),
  hoop('Bernina Medium (100 × 130 mm)', 100, 130),
  hoop('Bernina Large Oval (145 × 255 mm)', 145, 255),
  hoop('Bernina Jumbo (260 × 400 mm)', 260, 400),
  hoop('Mini (50 × 70 mm)', 50, 70),
  hoop('6" × 10" (160 × 260 mm)', 160, 260),
  hoop('8" × 8" (200 × 200 mm)', 200, 200),
  hoop('8" × 12" (200 × 300 mm)', 200, 300),
  hoop('12" × 8" (300 × 200 mm)', 300, 200),
  hoop('Viking/Pfaff (120 × 120 mm)', 120, 120),
  hoop('Husqvarna Viking Designer (240 × 150 mm)', 240, 150),
  hoop('Viking/Pfaff Splendid Square (260 × 200 mm)', 260, 200),
  { ...hoop('Viking Majestic / Pfaff Grand Dream (350 × 360 mm)', 350, 360), mountSide: 'both' },
  hoop('Singer Futura (110 × 110 mm)', 110, 110),
  hoop('Singer Futura Endless (170 × 100 mm)', 170, 100),
  hoop('Bernina Deco / Compucon (126 × 110 mm)', 126, 110),
];

const thread = (id: string, hex: string, name: string): PaletteEntry => ({ id, hex, name, locked: true });

export const BUILT_IN_PALETTE: readonly PaletteEntry[] = [
  thread('th-black', '#1a1a1a', 'Schwarz'),
  thread('th-white', '#f5f5f0', 'Weiß'),
  thread('th-red', '#cb3939', 'Rot'),
  thread('th-blue', '#2871c5', 'Blau'),
  thread('th-green', '#3f8742', 'Grün'),
  thread('th-yellow', '#f9af36', 'Gelb'),
  thread('th-orange', '#f07814', 'Orange'),
  thread('th-purple', '#762da2', 'Violett'),
  thread('th-pink', '#b42764', 'Pink'),
  thread('th-brown', '#6a4f47', 'Braun'),
  thread('th-gray', '#808080', 'Grau'),
  thread('th-skin', '#eac4a8', 'Beige'),
];

/** A fresh record of every default; nothing in it is shared with another call. */
export function defaultSettings(): Settings {
  return {
    hoops: BUILT_IN_HOOPS.map((h) => ({ ...h })),
    defaultHoop: { ...BUILT_IN_HOOPS[0]! },
    defaultPalette: BUILT_IN_PALETTE.map((p) => ({ ...p })),
    fill: { mode: 'fill', angleDeg: 45, spacingMm: 0.24, maxStitchLenMm: 4, underlay: 'zigzag', pullCompMm: 0.2, pattern: 'standard' },
    satin: { mode: 'satin', style: 'auto', widthMm: 2.5, spacingMm: 0.24, underlay: 'zigzag', cap: 'auto' },
    ith: { stitchLenMm: 2.5, passes: 2, frontSeamOffsetMm: 0.5, allowanceMm: 5 },
    quilt: { mode: 'quilt', pattern: 'lines', sizeMm: 10, angleDeg: 0, stitchLenMm: 2.5, style: 'plain', frame: true },
    running: { mode: 'running', stitchLenMm: 2.5, bean: false },
    applique: {
      mode: 'applique',
      placementStitchLenMm: 2.5,
      tackStitchLenMm: 2,
      coverStitch: 'satin',
      coverWidthMm: 3,
      coverSpacingMm: 0.24,
      coverRunStitchLenMm: 2.5,
      coverRunBean: false,
      fabricHex: '#d7a5c9',
      fabric: 'smooth',
    },
    maxSatinStitchMm: 8,
    runningDynamicStrength: 4,
    trimThresholdMm: 8,
    tieStitchMm: 0.7,
    machineSpeedSpm: 600,
    badAngle: { enabled: false, fromDeg: 55, toDeg: 75 },
    multiHoopEnabled: true,
    multiHoopOverlapMm: 12,
    multiHoopKeepWhole: true,
    stitchOverlapMm: 4,
    checkDesktopUpdates: true,
    freehandSmoothing: 1,
    showCalcPause: false,
    holdContextMenu: false,
    hideStatusBar: false,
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
