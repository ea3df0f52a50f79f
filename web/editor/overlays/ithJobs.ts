// The construction lines of a selected in-the-hoop object, asked of the
// stitch worker: the cut line, the fix line, the seam runs and the envelope
// folds. Answers are kept per path record under their request key (at most
// 8 keys a path, the oldest dropped). A kind the engine does not answer yet
// comes back as "compute.unavailable" instead of a picture.
import type { Path, Point } from '../../document/model';
import type { IthParams } from '../../document/model/params';
import { CalculationError } from '../../engine/diagnostics';
import type { ComputeClient, IthRequestParams } from '../../stores/compute/computeClient';

export type IthLines =
  | { readonly state: 'ok'; readonly lines: readonly (readonly Point[])[] }
  | { readonly state: 'invalid'; readonly message?: string }
  | { readonly state: 'unavailable' };

export type IthJob = 'cut' | 'front' | 'seam' | 'envelope';

const MAX_KEYS = 8;
const cache = new WeakMap<Path, Map<string, IthLines>>();

/** The request key of a job: what its answer depends on. */
export function ithJobKey(job: IthJob, p: IthParams): string {
  const seams = (p.steps as { kind?: string; useOpenings?: boolean }[]).filter((s) => s.kind === 'seam').map((s) => s.useOpenings !== false);
  const parts: Record<IthJob, unknown> = {
    cut: [p.allowanceMm],
    front: [p.frontSeamOffsetMm],
    seam: [p.kind, p.openings, p.stitchLenMm, p.passes, seams],
    envelope: [p.envelope, p.allowanceMm],
  };
  return `${job}:${JSON.stringify(parts[job])}`;
}

export function cachedIthLines(path: Path, key: string): IthLines | undefined {
  return cache.get(path)?.get(key);
}

function remember(path: Path, key: string, lines: IthLines): IthLines {
  let entries = cache.get(path);
  if (!entries) cache.set(path, (entries = new Map()));
  entries.delete(key);
  entries.set(key, lines);
  if (entries.size > MAX_KEYS) entries.delete(entries.keys().next().value!);
  return lines;
}

const unavailable = (e: unknown) =>
  e instanceof CalculationError && (e.diagnostic?.messageKey === 'compute.unavailable' || e.message === 'compute.unavailable');

/** Asks the worker for one job's lines; never rejects. */
export async function requestIthLines(client: ComputeClient, job: IthJob, path: Path, p: IthParams): Promise<IthLines> {
  const key = ithJobKey(job, p);
  const known = cachedIthLines(path, key);
  if (known) return known;
  // The record the engine reads: its steps are the seam settings it looks at.
  const sent = p as unknown as IthRequestParams;
  try {
    let lines: IthLines;
    if (job === 'cut' || job === 'front') {
      const r = await (job === 'cut' ? client.requestIthCut(path, sent) : client.requestIthFront(path, sent)).promise;
      // A cut line that cannot be made says why ("invalid" or "limit"); the front line only fails.
      const failed: IthLines = job === 'cut' ? { state: 'invalid', message: `ith.cut.${String(r.error)}` } : { state: 'invalid' };
      lines = r.error ? failed : { state: 'ok', lines: r.rings.map((ring) => (ring.length > 1 ? [...ring, ring[0]!] : ring)) };
    } else if (job === 'seam') {
      lines = { state: 'ok', lines: await client.requestIthSeam(path, sent).promise };
    } else {
      const folds = await client.requestIthEnvelope(path, sent).promise;
      lines = folds.length === 2 ? { state: 'ok', lines: folds } : { state: 'invalid' };
    }
    return remember(path, key, lines);
  } catch (e) {
    if (unavailable(e)) return remember(path, key, { state: 'unavailable' });
    const message = e instanceof Error && e.message.startsWith('ith.error.') ? e.message : job === 'seam' ? 'ith.error.opening' : undefined;
    return remember(path, key, { state: 'invalid', ...(message && { message }) });
  }
}

export interface ShownIthLines {
  readonly lines: readonly (readonly Point[])[];
  /** An older answer, shown dimmed while the one for the current parameters is asked for. */
  readonly pending: boolean;
}

/**
 * What each object's job draws (`slot` names the object and the job): its
 * answer for the current parameters, or while that is pending the last
 * answer it showed; an answer without lines clears it.
 */
export function createShownIthLines(): (slot: string, current: IthLines | undefined) => ShownIthLines | null {
  const last = new Map<string, readonly (readonly Point[])[]>();
  return (slot, current) => {
    if (current?.state === 'ok') {
      last.set(slot, current.lines);
      return { lines: current.lines, pending: false };
    }
    if (current) {
      last.delete(slot);
      return null;
    }
    const kept = last.get(slot);
    return kept ? { lines: kept, pending: true } : null;
  };
}
