// Redwork requests: routing previews of redwork lines, and baking design
// objects into plain stitch lists for the editor's manual edits.
//
//   const stitches = await bakeObjects(objects, controller.signal, objects.map((o) => o.id));
//
// Each redwork request would run in a short-lived worker of its own. This
// engine has no redwork route generator yet, so a redwork request fails with
// the "compute.unavailable" diagnostic; quilt objects bake through the stitch
// worker's live bake, which this engine has.
import type { DesignObject } from '../document/model';
import { CalculationError, diagnosticFromError } from '../document/diagnostics';
import { snapshotKey } from '../shell/settings/settingsStore';
import { computeClient, type ComputeClient } from './compute-client';
import type { Point, Stitch, StitchPlan } from './plan';

export interface RedworkPreview {
  starts: Point[];
  connectors: Point[][];
  jumpCount: number;
  sourceLengthMm: number;
  routeLengthMm: number;
  componentCount: number;
}

const cancelled = () => new Error('cancelled');

/** Runs one redwork request; a fired signal fails it with "cancelled". */
export function runRedworkWorker(request: { kind: string; [field: string]: unknown }, signal?: AbortSignal): Promise<unknown> {
  if (signal?.aborted) return Promise.reject(cancelled());
  return Promise.reject(
    new CalculationError('compute.unavailable', { stage: 'redwork', messageKey: 'compute.unavailable' }),
  );
}

/** The redwork route of each path: its starts, connectors and lengths. */
export function previewRedwork(paths: readonly unknown[], gapMm: number, signal?: AbortSignal): Promise<RedworkPreview[]> {
  return runRedworkWorker({ kind: 'preview', paths, gapMm }, signal) as Promise<RedworkPreview[]>;
}

const sewn = (plan: StitchPlan) => plan.stitches.filter((s) => s.cmd !== 'end' && s.cmd !== 'colorChange');

function liveBake(client: ComputeClient, objects: readonly DesignObject[], signal: AbortSignal | undefined, snap = client.snapshot()) {
  if (signal?.aborted) return Promise.reject(cancelled());
  const handle = client.requestLiveBake(objects, snap);
  const release = () => handle.release();
  signal?.addEventListener('abort', release, { once: true });
  return handle.promise.then((plans) => plans.map(sewn)).finally(() => {
    signal?.removeEventListener('abort', release);
    handle.release();
  });
}

/**
 * Each object's stitches as one list. A failure that names a batch position
 * is reported against the object id at that position; settings that changed
 * while the work ran fail it with "settings changed".
 */
export async function bakeObjects(
  objects: readonly DesignObject[],
  signal?: AbortSignal,
  objectIds: readonly string[] = [],
  client: ComputeClient = computeClient(),
): Promise<Stitch[][]> {
  const snap = client.snapshot();
  try {
    const baked = objects.some((o) => o.params.mode === 'quilt')
      ? await liveBake(client, objects, signal, snap)
      : ((await runRedworkWorker({ kind: 'bake', objects, snap }, signal)) as Stitch[][]);
    if (snapshotKey(client.snapshot()) !== snapshotKey(snap)) throw new Error('settings changed');
    return baked;
  } catch (error) {
    const d = diagnosticFromError(error);
    const objectId = d?.objectIndex !== undefined ? objectIds[d.objectIndex] : undefined;
    if (objectId === undefined) throw error;
    const message = error instanceof Error && error.message ? error.message : 'Calculation failed';
    throw new CalculationError(message, { ...d, objectId }, error);
  }
}
