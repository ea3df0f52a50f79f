// Starting stitch workers from the page: each worker is given the engine
// module the page compiled once, so a worker that was ended (a cancelled
// job ends its worker) is replaced by a fresh one without compiling again.
//
//   const worker = startStitchWorker(module, (reply) => settle(reply), (e) => crash(e));
//   worker.post({ id: 1, payload });
//   worker.terminate();              // cancelling: the next job starts a new worker
import type { EngineModuleMessage, StitchReply, StitchRequest } from './stitchWorkerHost';

/** What the client needs of a worker (a Worker, or a test's stand-in). */
export interface WorkerLike {
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  postMessage(message: unknown, transfer?: Transferable[]): void;
  terminate(): void;
}

export interface StitchWorker {
  post(request: StitchRequest): void;
  terminate(): void;
}

/** A module worker running the stitch-worker script. */
export function createModuleWorker(): WorkerLike {
  return new Worker(new URL('./stitchWorker.ts', import.meta.url), { type: 'module', name: 'stitch-worker' });
}

/** Starts a worker on the compiled engine module; replies and failures go to the callbacks until it is terminated. */
export function startStitchWorker(
  module: WebAssembly.Module,
  onReply: (reply: StitchReply) => void,
  onFailure: (error: Error) => void,
  create: () => WorkerLike = createModuleWorker,
): StitchWorker {
  const worker = create();
  let alive = true;
  worker.onmessage = (event) => {
    if (alive) onReply(event.data as StitchReply);
  };
  worker.onerror = () => {
    if (alive) onFailure(new Error('stitch worker failed'));
  };
  const hello: EngineModuleMessage = { module };
  worker.postMessage(hello);
  return {
    post(request) {
      worker.postMessage(request);
    },
    terminate() {
      alive = false;
      worker.terminate();
    },
  };
}
