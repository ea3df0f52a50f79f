// The redwork worker's side: one message {module, request} in, one reply
// out, then the page ends the worker. The worker instantiates its own engine
// copy from the compiled module the page sends, runs the redwork job (or,
// for {kind: "optimize-order", project, snap}, the object-order optimiser,
// whose several compiles would hold the page) and answers
//   {ok: true, value}               the value's buffers transferred
//   {ok: false, error, diagnostic?} the diagnostic normalised; absent when empty
// Nothing the engine or the request does leaves the message unanswered.
//
//   installRedworkWorker(self);   // redworkWorker.ts
import { CalculationError, sanitizeDiagnostic } from '../../engine/diagnostics';
import { type EngineModule, instantiateEngine } from '../../engine/engine';
import { type EngineFailure, unwrap } from '../../engine/reply';
import { jobAnswer } from '../../engine/stitchJobs';

export interface RedworkRequest {
  kind: string;
  [field: string]: unknown;
}

export interface RedworkMessage {
  module: WebAssembly.Module;
  request: RedworkRequest;
}

export type RedworkReply = { ok: true; value: unknown } | { ok: false; error: string; diagnostic?: unknown };

export interface RedworkScope {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage(message: unknown, transfer: Transferable[]): void;
}

export type RedworkEngine = Pick<EngineModule, 'runRedworkJob' | 'optimizeObjectOrder'>;

const calculationFailure = (f: EngineFailure) => new CalculationError(f.detail, JSON.parse(f.diagnostic ?? 'null'));

/** The request on the calling thread: its value (buffers beside it), or the thrown CalculationError. */
export function runRedworkJob(engine: RedworkEngine, request: RedworkRequest, applySettings: boolean): { value: unknown; transfer: ArrayBuffer[] } {
  if (request?.kind === 'optimize-order') {
    const value = unwrap(engine.optimizeObjectOrder(JSON.stringify(request.project), JSON.stringify(request.snap ?? null)), calculationFailure);
    return { value, transfer: [] };
  }
  const { result, transfer } = jobAnswer(engine.runRedworkJob(JSON.stringify(request), applySettings));
  return { value: result, transfer };
}

function failure(e: unknown): RedworkReply {
  const error = e instanceof Error ? e.message : String(e);
  const diagnostic = sanitizeDiagnostic((e as { diagnostic?: unknown } | null)?.diagnostic);
  return diagnostic ? { ok: false, error, diagnostic } : { ok: false, error };
}

/** Makes the scope a redwork worker; instantiate is replaced only by tests. */
export function installRedworkWorker(scope: RedworkScope, instantiate: (module: WebAssembly.Module) => Promise<RedworkEngine> = instantiateEngine): void {
  scope.onmessage = (event: MessageEvent) => {
    const { module, request } = (event.data ?? {}) as Partial<RedworkMessage>;
    if (!module) {
      scope.postMessage({ ok: false, error: 'redwork worker has no engine module', diagnostic: { stage: 'worker' } }, []);
      return;
    }
    instantiate(module).then(
      (engine) => {
        try {
          const { value, transfer } = runRedworkJob(engine, request as RedworkRequest, true);
          scope.postMessage({ ok: true, value } satisfies RedworkReply, transfer);
        } catch (e) {
          scope.postMessage(failure(e), []);
        }
      },
      (e: unknown) => scope.postMessage({ ...failure(e), diagnostic: { stage: 'worker' } }, []),
    );
  };
}
