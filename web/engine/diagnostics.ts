// Calculation errors: how every failed stitch computation reports itself.
//
// A CalculationError carries a Diagnostic (which object, which stage, which
// message key the user sees). Diagnostics cross worker boundaries, so every
// CalculationError sanitises the one it is given: anything that breaks a
// limit is dropped silently, never reported, and a diagnostic with no valid
// field is none. The engine keeps the same stages and message keys
// (engine/compile/calculation_error.h); a test holds the two lists together.
//
//   const plan = withStage(objectStage(object), object, () => compileObject(object));
//   catch (e) { show(e.diagnostic?.messageKey) }
import type { DesignObject } from '../document/model';

export const CALCULATION_STAGES = [
  'validation',
  'position-compensation',
  'fill',
  'satin',
  'running',
  'redwork',
  'quilt',
  'applique',
  'font',
  'ith-validation',
  'ith-placement',
  'ith-front',
  'ith-seam',
  'ith-motif',
  'ith-parts',
  'stitch-plan',
  'canvas',
  'counts',
  'footprints',
  'density',
  'check',
  'export',
  'worker',
] as const;
export type CalculationStage = (typeof CALCULATION_STAGES)[number];

/** The message keys a diagnostic may name; their texts live in the localisation tables. */
export const DIAGNOSTIC_MESSAGE_KEYS = [
  'position.error.settings',
  'position.error.multihoop',
  'position.error.deformation',
  'position.error.satin',
  'position.error.tooLarge',
  'ith.error.closed',
  'ith.error.frontOffset',
  'ith.error.allowance',
  'ith.error.allowanceLimit',
  'ith.error.opening',
  'ith.error.references',
  'ith.error.motifsMissing',
  'ith.error.motifOutside',
  'ith.error.motifGeometry',
  'ith.error.overlap',
  'ith.error.workflow',
  'ith.error.unsupported',
  'ith.error.unavailable',
  'ith.error.parts',
  'ith.error.envelope',
  'ith.error.zip',
  'ith.error.hardware',
  'ith.error.zipTravel',
  'ith.error.zipVp3',
  'ith.error.split',
  'ith.error.package',
  'quilt.error.frameRequired',
  'quilt.error.disconnected',
  'quilt.error.tooLarge',
  'quilt.error.shapeRequired',
  'fonts.missing',
  'fonts.pathShort',
  'fonts.pathUnavailable',
  'fonts.originalSizeError',
  // A stitch-font text that fits no single hoop frame of a multi-hoop split.
  'fonts.hoopWhole',
  'compute.invalidParameters',
  'compute.fontColorSequence',
  'compute.fontGeometry',
  'compute.ithMotifAlreadyAssigned',
  // A stitch mode or job kind whose generator this engine does not have yet.
  'compute.unavailable',
] as const;
export type DiagnosticMessageKey = (typeof DIAGNOSTIC_MESSAGE_KEYS)[number];

export interface Diagnostic {
  readonly objectId?: string;
  readonly objectName?: string;
  /** The object's position in a batch. */
  readonly objectIndex?: number;
  readonly stage?: CalculationStage;
  readonly messageKey?: DiagnosticMessageKey;
  /** Only with "fonts.missing". */
  readonly messageParams?: { readonly chars: string };
}

/** Error texts of the engine and the generators that stand for a message key. */
const KEY_OF_ERROR_TEXT: Readonly<Record<string, DiagnosticMessageKey>> = {
  'invalid ITH parameters': 'compute.invalidParameters',
  'Stitch font colour sequence missing': 'compute.fontColorSequence',
  'Stitch font source missing': 'compute.fontGeometry',
  'Stitch font pose missing': 'compute.fontGeometry',
  'Stitch font pose invalid': 'compute.fontGeometry',
  'fonts.originalSize': 'fonts.originalSizeError',
};

const MAX_OBJECT_INDEX = 100_000;
const MAX_MISSING_CHARACTERS = 64;

const isText = (v: unknown, max: number): v is string => typeof v === 'string' && v.length >= 1 && v.length <= max;
const isMessageKey = (v: unknown): v is DiagnosticMessageKey => (DIAGNOSTIC_MESSAGE_KEYS as readonly unknown[]).includes(v);
const isStage = (v: unknown): v is CalculationStage => (CALCULATION_STAGES as readonly unknown[]).includes(v);
const field = (value: unknown, key: string): unknown => (typeof value === 'object' && value !== null ? (value as Record<string, unknown>)[key] : undefined);

/** The fields of `value` that keep the limits; nothing when none does. */
export function sanitizeDiagnostic(value: unknown): Diagnostic | undefined {
  const out: { -readonly [K in keyof Diagnostic]: Diagnostic[K] } = {};
  const objectId = field(value, 'objectId');
  const objectName = field(value, 'objectName');
  const objectIndex = field(value, 'objectIndex');
  const stage = field(value, 'stage');
  const messageKey = field(value, 'messageKey');
  const chars = field(field(value, 'messageParams'), 'chars');
  if (isText(objectId, 256)) out.objectId = objectId;
  if (isText(objectName, 512)) out.objectName = objectName;
  if (Number.isInteger(objectIndex) && (objectIndex as number) >= 0 && (objectIndex as number) < MAX_OBJECT_INDEX) out.objectIndex = objectIndex as number;
  if (isStage(stage)) out.stage = stage;
  if (isMessageKey(messageKey)) out.messageKey = messageKey;
  if (out.messageKey === 'fonts.missing' && isText(chars, 512)) out.messageParams = { chars };
  return Object.keys(out).length > 0 ? out : undefined;
}

/** The diagnostic a thrown value carries or implies: its own, its message as a key, its object, its missing characters. */
export function diagnosticFromError(error: unknown): Diagnostic | undefined {
  const own = sanitizeDiagnostic(field(error, 'diagnostic')) ?? {};
  const message = field(error, 'message');
  const objectId = field(error, 'objectId');
  const characters = field(error, 'characters');
  const messageKey = own.messageKey ?? (isMessageKey(message) ? message : typeof message === 'string' ? KEY_OF_ERROR_TEXT[message] : undefined);
  let messageParams = own.messageParams;
  if (!messageParams && Array.isArray(characters)) {
    const chars = characters
      .filter((c): c is string => typeof c === 'string')
      .slice(0, MAX_MISSING_CHARACTERS)
      .join(' ');
    messageParams = { chars: chars.slice(0, 512) };
  }
  return sanitizeDiagnostic({
    ...own,
    messageKey,
    objectId: own.objectId ?? (isText(objectId, 256) ? objectId : undefined),
    messageParams,
  });
}

/** A failed stitch computation: the failure text as message, its sanitised diagnostic, the thrown value as cause. */
export class CalculationError extends Error {
  override readonly name = 'CalculationError';
  readonly diagnostic: Diagnostic | undefined;

  constructor(message: string, diagnostic?: unknown, cause?: unknown) {
    super(message, cause === undefined ? undefined : { cause });
    this.diagnostic = sanitizeDiagnostic(diagnostic);
  }
}

type NamedObject = Pick<DesignObject, 'id' | 'name'>;

/**
 * Wraps a thrown value: its diagnostic, the given stage unless it names its
 * own, and the given object unless the diagnostic names another (`force`
 * names the given one regardless).
 */
export function toCalculationError(error: unknown, stage: CalculationStage, object?: NamedObject, force = false): CalculationError {
  const found = diagnosticFromError(error) ?? {};
  let diagnostic: Diagnostic = { ...found, stage: found.stage ?? stage };
  if (object && (force || found.objectId === undefined || found.objectId === object.id)) {
    diagnostic = { ...diagnostic, objectId: object.id, objectName: object.name };
  }
  const message = error instanceof Error ? error.message : 'Calculation failed';
  return new CalculationError(message, diagnostic, error);
}

/** Runs `work`; whatever it throws (or rejects with) becomes a CalculationError of `stage`. */
export function withStage<T>(stage: CalculationStage, object: NamedObject | undefined, work: () => T): T {
  const convert = (error: unknown): never => {
    throw toCalculationError(error, stage, object);
  };
  try {
    const result = work();
    return (result instanceof Promise ? result.catch(convert) : result) as T;
  } catch (error) {
    return convert(error);
  }
}

/** Runs `work`; a throw becomes a CalculationError of stage "stitch-plan" naming the object's batch position. */
export function withObjectIndex<T>(index: number, work: () => T): T {
  try {
    return work();
  } catch (error) {
    const converted = toCalculationError(error, 'stitch-plan');
    throw new CalculationError(converted.message, { ...converted.diagnostic, objectIndex: index }, error);
  }
}

/** The stage an object's stitches are computed in. */
export function objectStage(object: Pick<DesignObject, 'params' | 'stitchSource'>): CalculationStage {
  if (object.stitchSource) return 'font';
  const { params } = object;
  if (params.mode === 'running' && params.route === 'redwork') return 'redwork';
  switch (params.mode) {
    case 'fill':
    case 'satin':
    case 'running':
    case 'quilt':
    case 'applique':
      return params.mode;
    case 'ith':
      return 'ith-seam';
    default:
      return 'stitch-plan';
  }
}
