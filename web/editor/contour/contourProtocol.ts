// The contour preview worker's messages and its side of them: the worker
// keeps the source paths of the last source key, so a change of distance
// or smoothing sends only numbers; every request gets exactly one reply.
//
//   answerContour(cache, { id: 1, sourceKey, distance: 4, smoothing: 4, quality: 'preview', paths }, contourPath);
import type { Path } from '../../document/model';

export type ContourQuality = 'preview' | 'final';

export interface ContourRequest {
  readonly id: number;
  readonly sourceKey: string;
  readonly distance: number;
  readonly smoothing: number;
  readonly quality: ContourQuality;
  /** The source paths; sent only when the worker's source key differs. */
  readonly paths?: readonly Path[];
}

export type ContourReply =
  | { readonly id: number; readonly sourceKey: string; readonly ok: true; readonly path: Path | null }
  | { readonly id: number; readonly sourceKey: string; readonly ok: false; readonly error?: string };

export const MISSING_SOURCE = 'Missing contour source';

/** What the worker remembers between requests. */
export interface ContourSourceCache {
  sourceKey: string | null;
  /** The source paths merged into one path. */
  path: Path | null;
}

export type ContourCompute = (path: Path, distance: number, smoothing: number, finalQuality: boolean) => Path | null;

/** The reply to one request; never throws. */
export function answerContour(cache: ContourSourceCache, request: ContourRequest, compute: ContourCompute): ContourReply {
  const { id, sourceKey } = request;
  try {
    if (request.paths) {
      cache.sourceKey = sourceKey;
      cache.path = { subpaths: request.paths.flatMap((p) => p.subpaths) };
    }
    if (cache.sourceKey !== sourceKey || !cache.path) return { id, sourceKey, ok: false, error: MISSING_SOURCE };
    return { id, sourceKey, ok: true, path: compute(cache.path, request.distance, request.smoothing, request.quality === 'final') };
  } catch (error) {
    return { id, sourceKey, ok: false, error: error instanceof Error ? error.message : String(error) };
  }
}
