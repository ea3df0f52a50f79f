// The stitch worker for page tests. Vitest runs in Node, which has no module
// workers of the page's kind; so the worker runs on a MessageChannel in this
// thread: installStitchWorker is the same code the worker script runs, and the
// messages (the compiled module, requests, replies with transferred buffers)
// are structured-cloned as between threads.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { installStitchWorker, type StitchRequest, type WorkerScope } from '../stitchWorkerHost';
import type { WorkerLike } from '../stitchWorkerClient';

const wasmPath = fileURLToPath(new URL('../../../../build/wasm/engine/wasm/tessaline-engine.wasm', import.meta.url));

/** The engine's compiled WebAssembly module, as the page compiles it once. */
export const compileTestModule = () => new WebAssembly.Module(readFileSync(wasmPath));

/** A worker on a MessageChannel: the host side runs installStitchWorker, as the worker script does. */
export function channelWorker(): WorkerLike {
  const { port1, port2 } = new MessageChannel();
  installStitchWorker(port1 as unknown as WorkerScope);
  const worker: WorkerLike = {
    onmessage: null,
    onerror: null,
    postMessage: (message, transfer) => port2.postMessage(message, (transfer ?? []) as Transferable[]),
    terminate: () => {
      port1.close();
      port2.close();
    },
  };
  port2.onmessage = (event) => worker.onmessage?.(event);
  return worker;
}

/**
 * A worker that answers each request with the reply `answer` gives (or
 * promises), its id added, one task later; null leaves the request
 * unanswered, and a reply {die: true} fires the worker's error event instead.
 */
export function scriptedWorker(answer: (request: StitchRequest) => Record<string, unknown> | null | Promise<Record<string, unknown>>): WorkerLike {
  const w: WorkerLike = {
    onmessage: null,
    onerror: null,
    postMessage: (message) => {
      const request = message as StitchRequest;
      if (request.id === undefined) return; // the engine module
      const reply = answer(request);
      if (!reply) return;
      void Promise.resolve(reply).then((r) =>
        setTimeout(() => (r.die ? w.onerror?.({} as ErrorEvent) : w.onmessage?.({ data: { id: request.id, ...r } } as MessageEvent)), 0),
      );
    },
    terminate: () => undefined,
  };
  return w;
}
