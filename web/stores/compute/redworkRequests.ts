// Redwork requests: routing previews of redwork lines, and baking design
// objects into plain stitch lists for the editor's manual edits.
//
//   const previews = await previewRedwork(paths, 0.8, controller.signal);
//   const stitches = await bakeObjects(objects, controller.signal, objects.map((o) => o.id));
//
// Each redwork request runs in a short-lived worker of its own (several may
// run at once), started from the engine module the page compiled once; the
// worker answers once and is ended. Quilt objects bake through the stitch
// worker's live bake instead.
import type { DesignObject } from '../../document/model';
import { CalculationError, diagnosticFromError, sanitizeDiagnostic, toCalculationError } from '../../engine/diagnostics';
import { snapshotKey } from '../settings/settingsStore';
import { computeClient, type ComputeClient } from './computeClient';
import { loadEngine, loadEngineModule } from '../../engine/engine';
import type { Point, Stitch, StitchPlan } from '../../engine/plan';
import { type PackedPlan, unpackPlan } from '../../engine/plan';
import type { RedworkMessage, RedworkReply, RedworkRequest } from './redworkWorkerHost';
import type { WorkerLike } from './stitchWorkerClient';

export interface RedworkPreview {
  starts: Point[];
  connectors: Point[][];
  /** From one route's end to the next route's start. */
  jumps: Point[][];
  jumpCount: number;
  sourceLengthMm: number;
  routeLengthMm: number;
  componentCount: number;
}

/** Where redwork requests run: replaced by tests. */
export interface RedworkEnvironment {
  /** A new redwork worker, or null where the platform has no workers. */
  createWorker: () => WorkerLike | null;
  module: () => Promise<WebAssembly.Module>;
  /** True inside a window, where a missing worker is an error rather than a headless run. */
  inWindow: boolean;
  /** The request answered on this thread (headless runs without workers). */
  runHere: (request: RedworkRequest) => Promise<unknown>;
}

const defaultEnvironment = (): RedworkEnvironment => ({
  createWorker: () =>
    typeof Worker === 'undefined'
      ? null
      : (new Worker(new URL('./redworkWorker.ts', import.meta.url), { type: 'module', name: 'redwork-job-worker' }) as unknown as WorkerLike),
  module: loadEngineModule,
  inWindow: typeof window !== 'undefined',
  runHere: async (request) => {
    const [engine, { runRedworkJob }] = await Promise.all([loadEngine(), import('./redworkWorkerHost')]);
    return runRedworkJob(engine, request, false).value;
  },
});

const cancelled = () => new Error('cancelled');

/** A bake's packed plans as stitch lists; any other request's value as it came. */
function decodeValue(request: RedworkRequest, value: unknown): unknown {
  if (request.kind !== 'bake') return value;
  return (value as PackedPlan[]).map((p) => unpackPlan(p).stitches);
}

function replyError(reply: { error?: unknown; diagnostic?: unknown }): Error {
  const message = typeof reply.error === 'string' && reply.error ? reply.error : 'worker failed';
  const diagnostic = sanitizeDiagnostic(reply.diagnostic);
  return diagnostic ? new CalculationError(message, diagnostic) : toCalculationError(new Error(message), 'worker');
}

/** Runs one redwork request in a worker of its own; a fired signal ends the worker and fails it with "cancelled". */
export async function runRedworkWorker(request: RedworkRequest, signal?: AbortSignal, env: RedworkEnvironment = defaultEnvironment()): Promise<unknown> {
  if (signal?.aborted) throw cancelled();
  let worker: WorkerLike | null;
  try {
    worker = env.createWorker();
  } catch (e) {
    throw toCalculationError(e, 'worker');
  }
  if (!worker) {
    if (env.inWindow) throw new Error('worker unavailable');
    const value = await env.runHere(request);
    if (signal?.aborted) throw cancelled();
    return decodeValue(request, value);
  }
  const module = await env.module();
  const w = worker;
  return new Promise((resolve, reject) => {
    const finish = () => {
      w.terminate();
      signal?.removeEventListener('abort', onAbort);
    };
    const onAbort = () => {
      finish();
      reject(cancelled());
    };
    if (signal?.aborted) return onAbort();
    signal?.addEventListener('abort', onAbort, { once: true });
    w.onmessage = (event) => {
      finish();
      const reply = event.data as RedworkReply;
      if (reply?.ok) {
        try {
          resolve(decodeValue(request, reply.value));
        } catch (e) {
          reject(toCalculationError(e, 'worker'));
        }
      } else {
        reject(replyError(reply ?? {}));
      }
    };
    w.onerror = () => {
      finish();
      reject(toCalculationError(new Error('worker failed'), 'worker'));
    };
    try {
      const message: RedworkMessage = { module, request };
      w.postMessage(message);
    } catch (e) {
      finish();
      reject(e);
    }
  });
}

/** The redwork route of each path: its starts, connectors and lengths. */
export function previewRedwork(paths: readonly unknown[], gapMm: number, signal?: AbortSignal, env?: RedworkEnvironment): Promise<RedworkPreview[]> {
  return runRedworkWorker({ kind: 'preview', paths, gapMm }, signal, env) as Promise<RedworkPreview[]>;
}

const sewn = (plan: StitchPlan) => plan.stitches.filter((s) => s.cmd !== 'end' && s.cmd !== 'colorChange');

function liveBake(client: ComputeClient, objects: readonly DesignObject[], signal: AbortSignal | undefined, snap = client.snapshot()) {
  if (signal?.aborted) return Promise.reject(cancelled());
  const handle = client.requestLiveBake(objects, snap);
  const release = () => handle.release();
  signal?.addEventListener('abort', release, { once: true });
  return handle.promise
    .then((plans) => plans.map(sewn))
    .finally(() => {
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
  env?: RedworkEnvironment,
): Promise<Stitch[][]> {
  const snap = client.snapshot();
  try {
    const baked = objects.some((o) => o.params.mode === 'quilt')
      ? await liveBake(client, objects, signal, snap)
      : ((await runRedworkWorker({ kind: 'bake', objects, snap }, signal, env)) as Stitch[][]);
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
