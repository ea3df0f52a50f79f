// The one error form of every stitch computation that reaches the page: a
// CalculationError whose diagnostic names the object, the stage and the
// translation key to show. Diagnostics from outside (a worker reply) are
// normalised here: a field that fails its check is left out, and a
// diagnostic with no valid field is none. The engine keeps the same lists
// (engine/compile/calculation_error.h); a test holds the two together.

export const STAGES = [
  'validation', 'position-compensation', 'fill', 'satin', 'running', 'redwork', 'quilt', 'applique',
  'font', 'ith-validation', 'ith-placement', 'ith-front', 'ith-seam', 'ith-motif', 'ith-parts',
  'stitch-plan', 'canvas', 'counts', 'footprints', 'density', 'check', 'export', 'worker',
] as const;
export type Stage = (typeof STAGES)[number];

const family = (prefix: string, names: string[]) => names.map((n) => prefix + n);

export const MESSAGE_KEYS: readonly string[] = [
  ...family('position.error.', ['settings', 'multihoop', 'deformation', 'satin', 'tooLarge']),
  ...family('ith.error.', [
    'closed', 'frontOffset', 'allowance', 'allowanceLimit', 'opening', 'references', 'motifsMissing',
    'motifOutside', 'motifGeometry', 'overlap', 'workflow', 'unsupported', 'unavailable', 'parts', 'envelope',
    'zip', 'hardware', 'zipTravel', 'zipVp3', 'split', 'package',
  ]),
  ...family('quilt.error.', ['frameRequired', 'disconnected', 'tooLarge', 'shapeRequired']),
  ...family('fonts.', ['missing', 'pathShort', 'pathUnavailable', 'originalSizeError']),
  'compute.invalidParameters', 'compute.fontColorSequence', 'compute.fontGeometry',
  'compute.ithMotifAlreadyAssigned',
  // A stitch mode or job kind whose generator this engine does not have yet.
  'compute.unavailable',
];

export interface Diagnostic {
  objectId?: string;
  objectName?: string;
  objectIndex?: number;
  stage?: Stage;
  messageKey?: string;
  messageParams?: { chars: string };
}

const isText = (v: unknown, max: number): v is string => typeof v === 'string' && v.length >= 1 && v.length <= max;

/** The diagnostic's valid fields, or undefined when none is valid. */
export function normalizeDiagnostic(raw: unknown): Diagnostic | undefined {
  if (typeof raw !== 'object' || raw === null) return undefined;
  const r = raw as Record<string, unknown>;
  const d: Diagnostic = {};
  if (isText(r.objectId, 256)) d.objectId = r.objectId;
  if (isText(r.objectName, 512)) d.objectName = r.objectName;
  if (Number.isInteger(r.objectIndex) && (r.objectIndex as number) >= 0 && (r.objectIndex as number) < 100000) {
    d.objectIndex = r.objectIndex as number;
  }
  if (typeof r.stage === 'string' && (STAGES as readonly string[]).includes(r.stage)) d.stage = r.stage as Stage;
  if (typeof r.messageKey === 'string' && MESSAGE_KEYS.includes(r.messageKey)) d.messageKey = r.messageKey;
  const params = r.messageParams as Record<string, unknown> | undefined;
  if (d.messageKey === 'fonts.missing' && typeof params === 'object' && params !== null && isText(params.chars, 512)) {
    d.messageParams = { chars: params.chars };
  }
  return Object.keys(d).length > 0 ? d : undefined;
}

export class CalculationError extends Error {
  override readonly name = 'CalculationError';
  readonly diagnostic: Diagnostic | undefined;

  constructor(message: string, diagnostic?: unknown, cause?: unknown) {
    super(message, cause === undefined ? undefined : { cause });
    this.diagnostic = normalizeDiagnostic(diagnostic);
  }
}
