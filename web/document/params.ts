// Stitch parameters' normalisation and checks, which run in the engine (the
// records of the stitch modes are in model/params.ts).
//
// The rules live once, in the engine (engine/model/), because the compile
// applies them too: the page calls the same code through the binding, so the
// editor and the compile never disagree about a parameter. The page's engine
// copy must be handed over once, after it loaded:
//
//   useModelEngine(await loadEngine());
//   const params = normalizeParams(stored, 'object 3');   // throws Error('invalid fill params in object 3')
import { pathNumber } from './paths/pathData';
import type { EngineModule } from '../engine/engine';
import { unpackPolylines } from '../engine/plan';
import { unwrap, type EngineReply } from '../engine/reply';
import { devFreeze } from './model';
import { packPath } from '../engine/geometry';
import type { DesignObject, PaletteEntry, Path, Point, PositionCompensation, Project, StitchFont, StitchGlyph } from './model';
import type { FillGradient, IthParams, SatinParams, StitchMode, StitchParams, WidthStop } from './model/params';

type ModelChecks = Pick<EngineModule, 'checkModelRecord' | 'satinWidthQuery' | 'satinOutline' | 'generateShapePath' | 'trapezoidAngleRange'>;
let engine: ModelChecks | null = null;

/** Hands the page's engine copy to the checks; call once after loading it. */
export function useModelEngine(loaded: ModelChecks): void {
  engine = loaded;
}

/** The engine copy handed over by useModelEngine. */
export function modelEngine(): ModelChecks {
  if (!engine) throw new Error('the engine is not loaded');
  return engine;
}
const loadedEngine = modelEngine;

/** The value of an engine reply, frozen in development; a failure throws an EngineError whose message is the detail. */
const replyValue = (reply: EngineReply<unknown>): unknown => devFreeze(unwrap(reply));

/** Runs one of the engine's record checks; throws an Error whose message is the check's message. */
export function checkModelRecord(check: string, record: unknown, place = ''): unknown {
  return replyValue(loadedEngine().checkModelRecord(check, JSON.stringify(record ?? null), place));
}

const satinWidthQuery = (query: string, args: unknown) => replyValue(loadedEngine().satinWidthQuery(query, JSON.stringify(args)));

/** The record normalised for its mode; `place` names it in the failure ("object 3"). */
export const normalizeParams = (record: unknown, place: string) => checkModelRecord('params', record, place) as StitchParams;

/** Every valid remembered record under its own mode; a failing ITH record fails the object. */
export const normalizeParamsByMode = (map: unknown, place: string) => checkModelRecord('paramsByMode', map, place) as Partial<Record<StitchMode, StitchParams>>;

export const validateIthParams = (record: unknown) => checkModelRecord('ith', record) as IthParams;
export const validateWidthProfile = (stops: unknown) => checkModelRecord('widthProfile', stops) as boolean;
export const validateBranchProfile = (stops: unknown) => checkModelRecord('branchProfile', stops) as boolean;

/** Fails with "position.error.settings". */
export const validatePositionCompensation = (record: unknown) => checkModelRecord('positionCompensation', record) as PositionCompensation;

/** Fails with "invalid thread colour", "invalid thread identity" or "invalid thread catalog reference". */
export const validateThreadColor = (entry: unknown, fallbackId = '') => checkModelRecord('threadColor', entry, fallbackId) as PaletteEntry;

/** Fails with the broken rule's message ("Invalid stitch font colour", "Stitch font colour sequence mismatch", ...). */
export const validateStitchGlyph = (record: unknown) => checkModelRecord('stitchGlyph', record) as StitchGlyph;
export const validateStitchFont = (record: unknown) => checkModelRecord('stitchFont', record) as StitchFont;

// Satin widths.

/** The widths of a profile at the positions (clamped to [0, 1]); the profile must be valid. */
export const widthsAt = (profile: readonly WidthStop[], positions: readonly number[]) => satinWidthQuery('widthAt', { profile, positions }) as number[];

/** The profile's width curve: monotone cubic between the stops, never beyond a stop's extreme. */
export const widthAt = (profile: readonly WidthStop[]) => (position: number) => widthsAt(profile, [position])[0]!;

/** The widest the satin gets: its width, or the largest stop of the profiles that shape it. */
export const maxSatinWidth = (params: SatinParams) => satinWidthQuery('maxSatinWidth', params) as number;

/** How far around its path a satin reaches: half its widest, more where end caps can stick out. */
export const satinHalfExtent = (params: SatinParams) => satinWidthQuery('satinHalfExtent', params) as number;

/** The params with the width profile mirrored, for a path whose direction was reversed. */
export const reverseWidthProfile = <P extends StitchParams>(params: P) => satinWidthQuery('reverseWidthProfile', params) as P;

/** The profile that shapes sub-path `subpathIndex`, or nothing. */
export function effectiveWidthProfile(path: Path, params: SatinParams, subpathIndex: number): readonly WidthStop[] | undefined {
  const closed = path.subpaths.map((s) => s.closed);
  return (satinWidthQuery('effectiveWidthProfile', { closed, params, subpathIndex }) as WidthStop[] | null) ?? undefined;
}

/** Asked for an open end whose cap is "auto": true draws the cap. */
export type CapAgrees = (end: Point, halfWidth: number) => boolean;

/**
 * The area a satin with a width profile covers: one closed polyline per
 * sub-path, capped at open ends as `cap` says; nothing when no profile
 * shapes the satin.
 */
export function satinOutline(path: Path, params: SatinParams, capAgrees?: CapAgrees): Point[][] | undefined {
  const agrees = capAgrees ? (x: number, y: number, half: number) => capAgrees({ x, y }, half) : null;
  const outlines = unpackPolylines(unwrap(loadedEngine().satinOutline(packPath(path), JSON.stringify(params), agrees)));
  return outlines.length > 0 ? outlines : undefined;
}

/** The satin outline as SVG path data: "M x y L x y … Z" per outline, joined by spaces. */
export function satinOutlineSvg(path: Path, params: SatinParams, capAgrees?: CapAgrees): string | undefined {
  const outlines = satinOutline(path, params, capAgrees);
  return outlines?.map((ring) => `M ${ring.map((p) => `${pathNumber(p.x)} ${pathNumber(p.y)}`).join(' L ')} Z`).join(' ');
}

// Fill gradients: the primary carries the gradient, its partner (part 2) is
// derived from it and stitched in the gradient's second colour.

export function gradientOf(object: Pick<DesignObject, 'params'>): FillGradient | undefined {
  return object.params.mode === 'fill' ? object.params.gradient : undefined;
}

export const isGradientPrimary = (object: Pick<DesignObject, 'params'>) => {
  const g = gradientOf(object);
  return g !== undefined && g.part !== 2;
};

export const isGradientPartner = (object: Pick<DesignObject, 'params'>) => gradientOf(object)?.part === 2;

// Position compensation.

export const compensationEnabled = (project: Pick<Project, 'positionCompensation'>) => project.positionCompensation?.enabled === true;

/** ITH and appliqué objects are left out of position compensation. */
export const compensationExcluded = (object: Pick<DesignObject, 'params'>) => object.params.mode === 'ith' || object.params.mode === 'applique';

/** The refusal of position compensation for a multi-hoop export. */
export function compensationMultiHoopError(_project: Pick<Project, 'positionCompensation'>, multiHoop: boolean) {
  return multiHoop ? { key: 'position.error.multihoop' as const } : undefined;
}
