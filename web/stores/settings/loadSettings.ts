// Reading the stored settings: repair what is broken and migrate older
// records, so the rest of the page only ever sees well-formed settings.
//
// Every value read from storage is checked against the shape of its default:
// a value of the wrong shape (a text where a number belongs, a list where a
// record belongs) reads as the default, so no stored junk reaches the editor
// or the stitch engine.

import { engineLimits, type Range } from '../../engine/defaults';
import { readStored, writeStored } from '../../platform/storage';
import { defaultSettings, SETTINGS_KEYS, type BadAngleCheck, type IthDefaults, type ParamsRecord, type Settings } from './defaults';
import { MOUNT_SIDES, type Hoop, type PaletteEntry } from '../../document/model';

export const SETTINGS_STORAGE_KEY = 'loomquill.settings.v1';
export const SATIN_MAX_MARKER = 'loomquill.migrate.satinMax8';
export const FILL_ZIGZAG_MARKER = 'loomquill.migrate.fillUnderlayZigzag';

/** The loaded state: the settings plus stored fields this version does not know (kept, never written). */
export type LoadedSettings = Settings & Readonly<Record<string, unknown>>;

type StoredRecord = Readonly<Record<string, unknown>>;

const isRecord = (v: unknown): v is StoredRecord => typeof v === 'object' && v !== null && !Array.isArray(v);
const isFiniteNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const inRange = (v: unknown, r: Range): v is number => isFiniteNumber(v) && v >= r.min && v <= r.max;

/** Satin widths stay within the satin generator's 1 to 8 mm; anything that is not a finite number becomes 1. */
export function clampSatinWidth(value: unknown): number {
  const { min, max } = engineLimits.satinWidthMm;
  return isFiniteNumber(value) ? Math.max(min, Math.min(max, value)) : min;
}

export function isValidHoop(v: unknown): v is Hoop {
  return isRecord(v) && typeof v.name === 'string' && isFiniteNumber(v.widthMm) && v.widthMm > 0 && isFiniteNumber(v.heightMm) && v.heightMm > 0;
}

function normalizeHoop(h: Hoop): Hoop {
  const { name, widthMm, heightMm, mountSide } = h;
  return MOUNT_SIDES.includes(mountSide as never) ? { name, widthMm, heightMm, mountSide } : { name, widthMm, heightMm };
}

function loadHoops(stored: unknown, fallback: readonly Hoop[]): readonly Hoop[] {
  const valid = Array.isArray(stored) ? stored.filter(isValidHoop).map(normalizeHoop) : [];
  return valid.length > 0 ? valid : fallback;
}

function loadPalette(stored: unknown, fallback: readonly PaletteEntry[]): readonly PaletteEntry[] {
  const wellFormed =
    Array.isArray(stored) &&
    stored.length > 0 &&
    stored.every((e) => isRecord(e) && typeof e.id === 'string' && typeof e.name === 'string' && typeof e.hex === 'string');
  return wellFormed ? (stored as PaletteEntry[]).map((e) => ({ ...e, locked: true as const })) : fallback;
}

/** The default record overlaid with the stored fields that have the default's type; the mode stays. */
function overlay<T extends object>(defaults: T, stored: unknown): T {
  if (!isRecord(stored)) return defaults;
  const out: Record<string, unknown> = { ...(defaults as Record<string, unknown>) };
  for (const [field, value] of Object.entries(stored)) {
    const model = (defaults as Record<string, unknown>)[field];
    if (field === 'mode') continue;
    if (model !== undefined && (typeof model !== typeof value || (typeof value === 'number' && !Number.isFinite(value)))) continue;
    out[field] = value;
  }
  return out as T;
}

function withoutField(record: ParamsRecord, field: string): ParamsRecord {
  const { [field]: _dropped, ...rest } = record;
  return rest as ParamsRecord;
}

function loadIth(stored: unknown, d: IthDefaults): IthDefaults {
  const s = isRecord(stored) ? stored : {};
  const r = engineLimits.ith;
  const frontSeamOffsetMm = inRange(s.frontSeamOffsetMm, r.frontSeamOffsetMm)
    ? s.frontSeamOffsetMm
    : inRange(s.backSeamInsetMm, r.frontSeamOffsetMm)
      ? s.backSeamInsetMm
      : d.frontSeamOffsetMm;
  // 6 mm was the allowance before the front seam offset existed.
  const olderDefaultAllowance = !('frontSeamOffsetMm' in s) && s.allowanceMm === 6;
  return {
    stitchLenMm: inRange(s.stitchLenMm, r.stitchLenMm) ? s.stitchLenMm : d.stitchLenMm,
    passes: s.passes === 1 || s.passes === 2 ? s.passes : d.passes,
    frontSeamOffsetMm,
    allowanceMm: olderDefaultAllowance ? 5 : inRange(s.allowanceMm, r.allowanceMm) ? s.allowanceMm : d.allowanceMm,
  };
}

const numberOr = (v: unknown, fallback: number) => (isFiniteNumber(v) ? v : fallback);
const flagOr = (v: unknown, fallback: boolean) => (typeof v === 'boolean' ? v : fallback);

function fromStored(s: StoredRecord): LoadedSettings {
  const d = defaultSettings();
  const extras = Object.fromEntries(Object.entries(s).filter(([k]) => !(SETTINGS_KEYS as readonly string[]).includes(k)));
  const satin = withoutField(overlay(d.satin, s.satin), 'autoDensity');
  return {
    ...extras,
    hoops: loadHoops(s.hoops, d.hoops),
    defaultHoop: isValidHoop(s.defaultHoop) ? normalizeHoop(s.defaultHoop) : d.defaultHoop,
    defaultPalette: loadPalette(s.defaultPalette, d.defaultPalette),
    fill: withoutField(overlay(d.fill, s.fill), 'turnStyle'),
    satin: { ...satin, widthMm: clampSatinWidth(satin.widthMm) },
    ith: loadIth(s.ith, d.ith),
    quilt: overlay(d.quilt, s.quilt),
    running: overlay(d.running, s.running),
    applique: overlay(d.applique, s.applique),
    maxSatinStitchMm: numberOr(s.maxSatinStitchMm, d.maxSatinStitchMm),
    runningDynamicStrength: numberOr(s.runningDynamicStrength, d.runningDynamicStrength),
    trimThresholdMm: numberOr(s.trimThresholdMm, d.trimThresholdMm),
    tieStitchMm: numberOr(s.tieStitchMm, d.tieStitchMm),
    machineSpeedSpm: numberOr(s.machineSpeedSpm, d.machineSpeedSpm),
    badAngle: overlay<BadAngleCheck>(d.badAngle, s.badAngle),
    multiHoopEnabled: flagOr(s.multiHoopEnabled, d.multiHoopEnabled),
    multiHoopOverlapMm: numberOr(s.multiHoopOverlapMm, d.multiHoopOverlapMm),
    multiHoopKeepWhole: flagOr(s.multiHoopKeepWhole, d.multiHoopKeepWhole),
    stitchOverlapMm: numberOr(s.stitchOverlapMm, d.stitchOverlapMm),
    checkDesktopUpdates: s.checkDesktopUpdates !== false,
    freehandSmoothing: numberOr(s.freehandSmoothing, d.freehandSmoothing),
    showCalcPause: flagOr(s.showCalcPause, d.showCalcPause),
    holdContextMenu: s.holdContextMenu === true,
    hideStatusBar: flagOr(s.hideStatusBar, d.hideStatusBar),
  };
}

const OLD_BERNETTE_M = 'bernette M (130 × 180 mm)';
const NEW_BERNETTE_M = 'bernette M (120 × 180 mm)';

/** The bernette M hoop was listed 10 mm too wide; stored copies get the right size. */
function renameBernetteM(h: Hoop): Hoop {
  return h.name === OLD_BERNETTE_M && h.widthMm === 130 && h.heightMm === 180 ? { ...h, name: NEW_BERNETTE_M, widthMm: 120 } : h;
}

/** The stored text parsed as a record, or null when it is absent or not a JSON object. */
function parseStored(text: string | null): StoredRecord | null {
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    return isRecord(value) ? value : null;
  } catch {
    return null;
  }
}

const markerAbsent = (marker: string) => readStored(marker) === null;

/**
 * Loads the settings from storage. `dirty` says whether a repair or migration
 * changed the record so that it must be written back once.
 */
export function loadSettings(): { settings: LoadedSettings; dirty: boolean } {
  const stored = parseStored(readStored(SETTINGS_STORAGE_KEY));
  if (!stored) {
    // A first start needs no migration later on.
    for (const marker of [SATIN_MAX_MARKER, FILL_ZIGZAG_MARKER]) if (markerAbsent(marker)) writeStored(marker, '1');
    return { settings: defaultSettings() as LoadedSettings, dirty: false };
  }
  let settings = fromStored(stored);
  let dirty = isRecord(stored.fill) && 'turnStyle' in stored.fill;

  const hoops = settings.hoops.map(renameBernetteM);
  const defaultHoop = renameBernetteM(settings.defaultHoop);
  if (hoops.some((h, i) => h !== settings.hoops[i]) || defaultHoop !== settings.defaultHoop) {
    settings = { ...settings, hoops, defaultHoop };
    dirty = true;
  }

  // The satin stitch limit used to default to 4 mm; records that still hold that default move to 8 mm once.
  if (markerAbsent(SATIN_MAX_MARKER)) {
    writeStored(SATIN_MAX_MARKER, '1');
    if (stored.maxSatinStitchMm === 4) {
      settings = { ...settings, maxSatinStitchMm: 8 };
      dirty = true;
    }
  }

  // The fill underlay default was "centerZigzag"; it moves to "zigzag" once, after which the user may choose it again.
  if (markerAbsent(FILL_ZIGZAG_MARKER)) {
    if (isRecord(stored.fill) && stored.fill.underlay === 'centerZigzag') {
      settings = { ...settings, fill: { ...settings.fill, underlay: 'zigzag' } };
      dirty = true;
    }
    writeStored(FILL_ZIGZAG_MARKER, '1');
  }
  return { settings, dirty };
}

/** The record that is stored: exactly the known keys, taken from the state. */
export function persistedRecord(state: Settings): Settings {
  return Object.fromEntries(SETTINGS_KEYS.map((k) => [k, state[k]])) as unknown as Settings;
}

/** Writes the record; a full or missing storage is ignored. */
export function storeSettings(state: Settings): void {
  writeStored(SETTINGS_STORAGE_KEY, JSON.stringify(persistedRecord(state)));
}
