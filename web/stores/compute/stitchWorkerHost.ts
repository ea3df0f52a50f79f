// The stitch worker's side of the job protocol. The page posts the compiled
// engine module first ({module}); the worker instantiates its own engine
// copy from it, with its own memory budget, and then answers every request
// {id, payload} with exactly one reply, in order:
//   {id, ok: true, kind, result}        the result's buffers transferred
//   {id, ok: false, error, diagnostic?} the diagnostic normalised; absent when empty
// Nothing the engine or the payload does can leave a request unanswered.
//
//   installStitchWorker(self);   // stitchWorker.ts
import { sanitizeDiagnostic } from '../../engine/diagnostics';
import { type EngineModule, instantiateEngine } from '../../engine/engine';
import { installJoinedPreviewEngine, joinedPreviewJob } from '../../document/symmetry/joinedPreview';
import { MemoryBudget, attachEngineCaches, budgetLimit } from '../../engine/memoryBudget';
import { type JobEngine, type JobPayload, runJob } from '../../engine/stitchJobs';

export interface StitchRequest {
  id: number;
  payload: JobPayload;
}

export type StitchReply = { id: number; ok: true; kind: string; result: unknown } | { id: number; ok: false; error: string; diagnostic?: unknown };

/** The message that hands the worker its engine. */
export interface EngineModuleMessage {
  module: WebAssembly.Module;
}

/** What the worker needs of its global scope (a DedicatedWorkerGlobalScope or a MessagePort). */
export interface WorkerScope {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage(message: unknown, transfer: Transferable[]): void;
}

/** The reply to one request and the buffers to transfer with it. */
export function answerRequest(engine: JobEngine, request: StitchRequest): { reply: StitchReply; transfer: ArrayBuffer[] } {
  const id = request?.id;
  try {
    // Joined previews are built by the page's joined rules, which compile through the engine.
    const run = request.payload?.kind === 'joined-preview' ? joinedPreviewJob : runJob;
    const { kind, result, transfer } = run(engine, request.payload);
    return { reply: { id, ok: true, kind, result }, transfer };
  } catch (e) {
    const error = e instanceof Error ? e.message : String(e);
    const diagnostic = sanitizeDiagnostic((e as { diagnostic?: unknown } | null)?.diagnostic);
    return { reply: diagnostic ? { id, ok: false, error, diagnostic } : { id, ok: false, error }, transfer: [] };
  }
}

/** Makes the scope a stitch worker; instantiate is replaced only by tests. */
export function installStitchWorker(scope: WorkerScope, instantiate: (module: WebAssembly.Module) => Promise<EngineModule> = instantiateEngine): void {
  let engine: Promise<EngineModule> | undefined;
  scope.onmessage = (event: MessageEvent) => {
    const data = event.data as EngineModuleMessage | StitchRequest;
    if ('module' in data) {
      engine = instantiate(data.module).then((e) => {
        attachEngineCaches(e, new MemoryBudget(budgetLimit(globalThis.navigator ?? { userAgent: '' })));
        installJoinedPreviewEngine(e);
        return e;
      });
      return;
    }
    const ready = engine ?? Promise.reject(new Error('stitch worker has no engine module'));
    ready.then(
      (e) => {
        const { reply, transfer } = answerRequest(e, data);
        scope.postMessage(reply, transfer);
      },
      (e: unknown) => {
        const reply: StitchReply = { id: data.id, ok: false, error: e instanceof Error ? e.message : String(e), diagnostic: { stage: 'worker' } };
        scope.postMessage(reply, []);
      },
    );
  };
}
