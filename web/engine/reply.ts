// The one reply shape of the engine's binding and its one unwrapper. Every
// binding function that can fail answers
//   {ok: true, value}            its result
//   {ok: false, code, detail}    a code of the engine's list (engine/error_codes.h), detail plain English
// and a stitch job's failure also carries its diagnostic as JSON text.
//
//   const rings = unwrap(engine.flattenPath(flat, 0.1));   // throws EngineError
//   try { ... } catch (e) { if (e instanceof EngineError && e.code === 'path.invalid') ... }

/** The codes an engine failure may carry, as the engine lists them (a test holds the two lists together). */
export const ENGINE_ERROR_CODES = [
  'arrays.invalid',
  'compile.failed',
  'dxf.invalid',
  'fill.unavailable',
  'format.empty',
  'format.invalid',
  'format.io',
  'format.range',
  'format.truncated',
  'format.unsupported',
  'geometry.singular',
  'image.complexityLimit',
  'image.dimensionsLimit',
  'image.invalid',
  'import.tooComplex',
  'ith.points',
  'joined.arguments',
  'model.check',
  'model.invalid',
  'model.json',
  'multihoop.invalid',
  'parity.args',
  'path.invalid',
  'plan.invalid',
  'polylines.invalid',
  'quilt.error.disconnected',
  'quilt.error.shapeRequired',
  'quilt.error.tooLarge',
  'region.invalid',
  'region.unionFailed',
  'rings.degenerate',
  'running.routeUnavailable',
  'runs.invalid',
  'seed.invalid',
  'svg.invalid',
  'svg.pathData',
  'symmetry.invalidAxis',
  'symmetry.joined.empty',
  'symmetry.joined.invalidRegion',
  'symmetry.joined.unsupported',
  'symmetry.tooLarge',
] as const;

export type EngineErrorCode = (typeof ENGINE_ERROR_CODES)[number];

export interface EngineFailure {
  ok: false;
  code: EngineErrorCode;
  detail: string;
  /** A stitch job's diagnostic as JSON text ("null" when empty). */
  diagnostic?: string;
}

export type EngineReply<T> = { ok: true; value: T } | EngineFailure;

/** An engine failure: its code for callers to tell cases apart, its detail as the message. */
export class EngineError extends Error {
  override readonly name = 'EngineError';

  constructor(
    readonly code: EngineErrorCode,
    readonly detail: string,
  ) {
    super(detail);
  }
}

/** The value of a reply; a failure throws what `failed` makes of it (an EngineError unless told otherwise). */
export function unwrap<T>(reply: EngineReply<T>, failed: (f: EngineFailure) => Error = (f) => new EngineError(f.code, f.detail)): T {
  if (!reply.ok) throw failed(reply);
  return reply.value;
}
