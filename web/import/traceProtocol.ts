// What the trace worker is asked and answers, and the one function that
// answers it, shared by the worker and the in-page fallback.
//
//   const reply = answerTrace(engine, { kind: 'regions', picture, options });
import {
  detectLineArt,
  traceCenterlines,
  traceRegions,
  type ImportEngine,
  type PackedLines,
  type PackedRegions,
  type Picture,
  type TraceOptions,
} from '../engine/imports';

export type TraceRequest =
  | { readonly kind: 'detect'; readonly picture: Picture }
  | { readonly kind: 'regions' | 'centerlines'; readonly picture: Picture; readonly options: TraceOptions };

export type TraceReply =
  { readonly detectedLineArt: boolean } | { readonly packedRegions: PackedRegions } | { readonly packedLines: PackedLines } | { readonly error: string };

export function answerTrace(engine: ImportEngine, request: TraceRequest): TraceReply {
  try {
    if (request.kind === 'detect') return { detectedLineArt: detectLineArt(engine, request.picture) };
    if (request.kind === 'regions') return { packedRegions: traceRegions(engine, request.picture, request.options) };
    return { packedLines: traceCenterlines(engine, request.picture, request.options) };
  } catch (error) {
    return { error: error instanceof Error ? error.message : String(error) };
  }
}

/** The buffers a reply hands over instead of copying. */
export function replyTransfers(reply: TraceReply): ArrayBuffer[] {
  const arrays = (() => {
    if ('packedRegions' in reply) return [reply.packedRegions.paths, reply.packedRegions.colors, reply.packedRegions.areas];
    if (!('packedLines' in reply)) return [];
    const p = reply.packedLines;
    return [p.coords, p.flags, p.subpathStarts, p.closed, p.lineStarts, p.colors];
  })();
  return arrays.map((a) => a.buffer as ArrayBuffer);
}
