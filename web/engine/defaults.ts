// The engine defaults as the page reads them, and the read-back of the
// user's stored settings record over them.
//
// The values come from the one data file the engine compiles in
// (engine/model/engine_defaults.json), so the page and the engine cannot
// disagree about a default.
//
//   const settings = readStoredSettings(localStorage);
//   settings.running.stitchLenMm;  // 2.5 unless the user changed it
import defaultsText from '../../engine/model/engine_defaults.json?raw';

export type MountSide = 'left' | 'right' | 'both' | 'inner' | 'none';

export interface Hoop {
  name: string;
  widthMm: number;
  heightMm: number;
  mountSide?: MountSide;
}

export interface PaletteEntry {
  id: string;
  hex: string;
  name: string;
  locked: boolean;
  thread?: { manufacturer: string; series: string; code: string };
}

type Params = Record<string, unknown> & { mode?: string };

interface Range {
  min: number;
  max: number;
}

export interface EngineSettings {
  fill: Params;
  satin: Params;
  quilt: Params;
  running: Params;
  applique: Params;
  ith: { stitchLenMm: number; passes: number; frontSeamOffsetMm: number; allowanceMm: number };
  trimThresholdMm: number;
  tieStitchMm: number;
  maxSatinStitchMm: number;
  machineSpeedSpm: number;
  runningDynamicStrength: number;
  multiHoopOverlapMm: number;
  stitchOverlapMm: number;
  multiHoopEnabled: boolean;
  multiHoopKeepWhole: boolean;
  badAngle: { enabled: boolean; fromDeg: number; toDeg: number };
  checkDesktopUpdates: boolean;
  hideStatusBar: boolean;
  holdContextMenu: boolean;
  showCalcPause: boolean;
  freehandSmoothing: number;
  hoops: Hoop[];
  defaultHoop: Hoop;
  defaultPalette: PaletteEntry[];
}

/** The five settings every engine job reads (`snap`). */
export interface Snap {
  maxSatinStitchMm: number;
  runningDynamicStrength: number;
  trimThresholdMm: number;
  tieStitchMm: number;
  machineSpeedSpm: number;
}

interface DefaultsFile extends Omit<EngineSettings, 'defaultHoop'> {
  limits: {
    maxSatinStitchMm: Range;
    satinWidthMm: Range;
    ith: Record<'stitchLenMm' | 'passes' | 'frontSeamOffsetMm' | 'allowanceMm', Range>;
  };
}

const file = JSON.parse(defaultsText) as DefaultsFile;
const { limits, ...record } = file;

function deepFreeze<T>(value: T): T {
  if (value && typeof value === 'object') {
    for (const v of Object.values(value)) deepFreeze(v);
    Object.freeze(value);
  }
  return value;
}

/** The defaults record (frozen); the default hoop is the first of the list. */
export const engineDefaults: Readonly<EngineSettings> = deepFreeze({
  ...record,
  defaultHoop: record.hoops[0]!,
});

export const SETTINGS_KEY = 'loomquill.settings.v1';
export const MIGRATE_SATIN_MAX_8 = 'loomquill.migrate.satinMax8';
export const MIGRATE_FILL_UNDERLAY_ZIGZAG = 'loomquill.migrate.fillUnderlayZigzag';

const MODE_GROUPS = ['fill', 'satin', 'quilt', 'running', 'applique', 'badAngle'] as const;
const MOUNT_SIDES: readonly string[] = ['left', 'right', 'both', 'inner', 'none'];
const OLD_BERNETTE_M = 'bernette M (130 × 180 mm)';
const NEW_BERNETTE_M = 'bernette M (120 × 180 mm)';

type StorageLike = Pick<Storage, 'getItem' | 'setItem'>;
type Json = Record<string, unknown>;

const isObject = (v: unknown): v is Json => typeof v === 'object' && v !== null && !Array.isArray(v);
const isFiniteNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const clamp = (v: number, r: Range) => Math.min(r.max, Math.max(r.min, v));
const clone = <T>(v: T): T => structuredClone(v);

/** A valid hoop from a stored record: a string name and finite positive sizes. */
function readHoop(v: unknown): Hoop | null {
  if (!isObject(v) || typeof v.name !== 'string') return null;
  const { widthMm, heightMm } = v;
  if (!isFiniteNumber(widthMm) || !isFiniteNumber(heightMm) || widthMm <= 0 || heightMm <= 0) return null;
  const hoop: Hoop = { name: v.name, widthMm, heightMm };
  if (typeof v.mountSide === 'string' && MOUNT_SIDES.includes(v.mountSide)) hoop.mountSide = v.mountSide as MountSide;
  return hoop;
}

function inRange(v: unknown, r: Range): v is number {
  return isFiniteNumber(v) && v >= r.min && v <= r.max;
}

function readIth(stored: unknown): EngineSettings['ith'] {
  const d = engineDefaults.ith;
  const s = isObject(stored) ? stored : {};
  const r = limits.ith;
  const pick = (key: keyof EngineSettings['ith']) => (inRange(s[key], r[key]) ? s[key] : d[key]);
  const frontSeamOffsetMm = inRange(s.frontSeamOffsetMm, r.frontSeamOffsetMm)
    ? s.frontSeamOffsetMm
    : inRange(s.backSeamInsetMm, r.frontSeamOffsetMm)
      ? s.backSeamInsetMm
      : d.frontSeamOffsetMm;
  // The old allowance default was 6 mm; a record that never set the seam
  // offset still carries it and moves to the new default.
  const allowanceMm = s.allowanceMm === 6 && !('frontSeamOffsetMm' in s) ? 5 : pick('allowanceMm');
  const passes = s.passes === 1 || s.passes === 2 ? s.passes : d.passes;
  return { stitchLenMm: pick('stitchLenMm'), passes, frontSeamOffsetMm, allowanceMm };
}

/**
 * Rewrites the stored record in place: the clean-ups that are always applied
 * and the one-time migrations (each guarded by its marker key). Answers
 * whether the record changed and must be written back.
 */
function cleanAndMigrate(stored: Json, storage: StorageLike): boolean {
  let changed = false;
  const satin = stored.satin;
  if (isObject(satin) && 'autoDensity' in satin) {
    delete satin.autoDensity;
    changed = true;
  }
  const fill = stored.fill;
  if (isObject(fill) && 'turnStyle' in fill) {
    delete fill.turnStyle;
    changed = true;
  }
  const renameBernette = (h: unknown) => {
    if (isObject(h) && h.name === OLD_BERNETTE_M && h.widthMm === 130 && h.heightMm === 180) {
      h.name = NEW_BERNETTE_M;
      h.widthMm = 120;
      changed = true;
    }
  };
  if (Array.isArray(stored.hoops)) stored.hoops.forEach(renameBernette);
  renameBernette(stored.defaultHoop);

  const once = (marker: string, migrate: () => void) => {
    if (storage.getItem(marker) !== null) return;
    migrate();
    storage.setItem(marker, '1');
  };
  once(MIGRATE_SATIN_MAX_8, () => {
    if (stored.maxSatinStitchMm === 4) {
      stored.maxSatinStitchMm = 8;
      changed = true;
    }
  });
  once(MIGRATE_FILL_UNDERLAY_ZIGZAG, () => {
    if (isObject(stored.fill) && stored.fill.underlay === 'centerZigzag') {
      stored.fill.underlay = 'zigzag';
      changed = true;
    }
  });
  return changed;
}

/** Overlays a stored record on the defaults with the read-back rules. */
function overlay(stored: Json): EngineSettings {
  const out = { ...clone(engineDefaults), ...clone(stored) } as EngineSettings;
  for (const group of MODE_GROUPS) {
    const s = stored[group];
    out[group] = { ...clone(engineDefaults[group]), ...(isObject(s) ? clone(s) : {}) } as never;
  }
  out.checkDesktopUpdates = stored.checkDesktopUpdates !== false;
  out.holdContextMenu = stored.holdContextMenu === true;
  out.ith = readIth(stored.ith);

  const hoops = Array.isArray(stored.hoops) ? stored.hoops.map(readHoop).filter((h): h is Hoop => h !== null) : [];
  out.hoops = hoops.length > 0 ? hoops : clone(engineDefaults.hoops);
  out.defaultHoop = readHoop(stored.defaultHoop) ?? clone(out.hoops[0]!);
  const palette = Array.isArray(stored.defaultPalette) ? stored.defaultPalette.filter(isObject) : [];
  out.defaultPalette =
    palette.length > 0
      ? palette.map((e) => ({ ...(clone(e) as unknown as PaletteEntry), locked: true }))
      : clone(engineDefaults.defaultPalette) as PaletteEntry[];

  const width = out.satin.widthMm;
  out.satin.widthMm = isFiniteNumber(width) ? clamp(width, limits.satinWidthMm) : engineDefaults.satin.widthMm;
  out.maxSatinStitchMm = isFiniteNumber(out.maxSatinStitchMm)
    ? clamp(out.maxSatinStitchMm, limits.maxSatinStitchMm)
    : engineDefaults.maxSatinStitchMm;
  return out;
}

/**
 * The user's settings: the stored record (key "loomquill.settings.v1") read
 * back over the defaults. Missing, unreadable or malformed storage gives the
 * defaults; clean-ups and migrations are written back to the storage.
 */
export function readStoredSettings(storage: StorageLike | null): EngineSettings {
  let stored: Json = {};
  try {
    const text = storage?.getItem(SETTINGS_KEY) ?? null;
    const parsed: unknown = text === null ? {} : JSON.parse(text);
    if (isObject(parsed)) stored = parsed;
  } catch {
    stored = {};
  }
  if (storage) {
    try {
      if (cleanAndMigrate(stored, storage)) storage.setItem(SETTINGS_KEY, JSON.stringify(stored));
    } catch {
      // A storage failure keeps the values read so far.
    }
  }
  return overlay(stored);
}

/** The `snap` a compute request carries, from the settings. */
export function snapOf(settings: Pick<EngineSettings, keyof Snap>): Snap {
  return {
    maxSatinStitchMm: settings.maxSatinStitchMm,
    runningDynamicStrength: settings.runningDynamicStrength,
    trimThresholdMm: settings.trimThresholdMm,
    tieStitchMm: settings.tieStitchMm,
    machineSpeedSpm: settings.machineSpeedSpm,
  };
}
