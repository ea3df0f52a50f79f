// The engine defaults as the page reads them: the parameters of every stitch
// mode, the engine settings, the hoops and the palette, with the ranges that
// stored values are kept within, and what the engine sews with for the keys a
// record leaves out.
//
// The values come from the one data file the engine compiles in
// (engine/model/engine_defaults.json), so the page and the engine cannot
// disagree about a default. The settings store reads the user's record back
// over them (web/stores/settings/).
//
//   engineDefaults.running.stitchLenMm;      // 2.5
//   engineLimits.ith.allowanceMm;            // {min: 0, max: 100}
//   engineOmitted.satin.cap;                 // "none": a record without a cap
import defaultsText from '../../engine/model/engine_defaults.json?raw';
import type { Hoop, PaletteEntry } from '../document/model';

type Params = Record<string, unknown> & { mode?: string };

export interface Range {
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

/**
 * The values the engine sews with for keys a stitch record leaves out (a new
 * object is given the mode defaults above instead, which may differ: a new
 * satin gets "auto" caps, a stored satin without `cap` is sewn without).
 */
export interface OmittedParams {
  fill: { pattern: string; underlay: string; patternAngleDeg: number; pullCompPct: number; fanDensity: string; satinPatternFanDensity: string };
  satin: { style: string; cap: string; underlay: string; tiltDeg: number };
  running: {
    route: string;
    style: string;
    redworkGapMm: number;
    handStrength: number;
    styleWidthMm: number;
    chainStyleWidthMm: number;
    ropeStylePitchMm: number;
  };
  applique: { coverStitch: string; fabric: string };
}

interface DefaultsFile extends Omit<EngineSettings, 'defaultHoop'> {
  omitted: OmittedParams;
  limits: {
    maxSatinStitchMm: Range;
    satinWidthMm: Range;
    ith: Record<'stitchLenMm' | 'passes' | 'frontSeamOffsetMm' | 'allowanceMm', Range>;
  };
}

const file = JSON.parse(defaultsText) as DefaultsFile;
const { limits, omitted, ...record } = file;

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

/** The ranges stored values are kept within (frozen). */
export const engineLimits: Readonly<DefaultsFile['limits']> = deepFreeze(limits);

/** What the engine sews with for the keys a record leaves out (frozen). */
export const engineOmitted: Readonly<OmittedParams> = deepFreeze(omitted);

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
