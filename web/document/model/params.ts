// Stitch parameters: the record of each stitch mode. Their normalisation and
// checks run in the engine (document/params.ts).
import type { Point } from './path';

export interface WidthStop {
  readonly position: number;
  readonly widthMm: number;
}

export interface FillGradient {
  readonly colorId: string;
  readonly position: number;
  readonly width: number;
  readonly reversed?: true;
  readonly part?: 2;
  readonly seed?: number;
  readonly overlapMm?: number;
}

export type FillUnderlay = 'none' | 'centerWalk' | 'edgeRun' | 'zigzag' | 'centerZigzag' | 'grid';
export type FillPattern = 'standard' | 'brick' | 'diagonal' | 'random' | 'lanes' | 'wave' | 'tile' | 'crosshatch' | 'contour' | 'satin' | 'meander' | 'chevron';

export interface FillParams {
  readonly mode: 'fill';
  readonly angleDeg: number;
  readonly spacingMm: number;
  readonly maxStitchLenMm: number;
  readonly pullCompMm: number;
  readonly underlay: FillUnderlay;
  readonly pullCompPct?: number;
  readonly pattern?: FillPattern;
  readonly patternAngleDeg?: number;
  readonly satinSplitMm?: number;
  readonly fanDensity?: 'off' | 'normal' | 'strong';
  readonly edgeContour?: boolean;
  readonly coverThin?: true;
  readonly fillAngleLines?: readonly { readonly start: Point; readonly end: Point }[];
  readonly guidePathId?: string;
  readonly guideCurve?: readonly Point[];
  readonly guideMode?: 'across';
  readonly guideDerived?: true;
  readonly gradient?: FillGradient;
}

export interface SatinParams {
  readonly mode: 'satin';
  readonly widthMm: number;
  readonly spacingMm: number;
  readonly underlay: 'none' | 'centerWalk' | 'zigzag' | 'centerZigzag';
  readonly style?: 'auto' | 'centerline' | 'contour';
  readonly cap?: 'auto' | 'none' | 'start' | 'end' | 'both';
  readonly pathRole?: 'centerline';
  readonly subpathWidthProfiles?: readonly (readonly WidthStop[])[];
  readonly widthProfile?: readonly WidthStop[];
  readonly tiltDeg?: number;
  readonly foam?: true;
  readonly autoDensity?: true;
  readonly maxStitchLenMm?: number;
}

export interface RunningParams {
  readonly mode: 'running';
  readonly stitchLenMm: number;
  readonly bean?: true;
  readonly basting?: true;
  readonly style?: 'plain' | 'bean' | 'hand' | 'cross' | 'rope' | 'chain';
  readonly styleWidthMm?: number;
  readonly stylePitchMm?: number;
  readonly handStrength?: number;
  readonly dynamicStrength?: number;
  readonly route?: 'centerline' | 'redwork';
  readonly redworkGapMm?: number;
}

export interface AppliqueParams {
  readonly mode: 'applique';
  readonly placementStitchLenMm: number;
  readonly tackStitchLenMm: number;
  readonly coverStitch: 'satin' | 'running' | 'none';
  readonly coverWidthMm: number;
  readonly coverSpacingMm: number;
  readonly coverRunStitchLenMm: number;
  readonly coverRunBean: boolean;
  readonly fabricHex: string;
  readonly fabric?: 'teddy' | 'waffle' | 'smooth';
  readonly isPatch?: true;
  readonly coverGaps?: readonly { readonly sub: number; readonly from: number; readonly to: number }[];
  readonly maxStitchLenMm?: number;
}

export interface QuiltParams {
  readonly mode: 'quilt';
  readonly pattern: string;
  readonly sizeMm: number;
  readonly angleDeg: number;
  readonly stitchLenMm: number;
  readonly style: 'plain' | 'bean' | 'double';
  readonly frame: true;
}

export interface ManualParams {
  readonly mode: 'manual';
  readonly tie?: false;
  readonly splitLong?: false;
}

export interface NoneParams {
  readonly mode: 'none';
}

export interface IthParams {
  readonly mode: 'ith';
  readonly kind: 'turn-flat' | 'turn-filled' | 'raw-edge' | 'envelope' | 'zip-pouch';
  readonly stitchLenMm: number;
  readonly passes: 1 | 2;
  readonly frontSeamOffsetMm: number;
  readonly allowanceMm: number;
  readonly openings: readonly unknown[];
  readonly layers: readonly unknown[];
  readonly steps: readonly unknown[];
  readonly preparedPartIds: readonly string[];
  readonly envelope?: unknown;
  readonly zip?: unknown;
  readonly attachments?: readonly unknown[];
}

export type StitchParams = FillParams | SatinParams | RunningParams | AppliqueParams | QuiltParams | ManualParams | NoneParams | IthParams;
export type StitchMode = StitchParams['mode'];
