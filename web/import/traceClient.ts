// Runs one trace or line-art detection in a worker of its own, which is
// terminated on its answer or on cancellation, so a cancelled analysis
// frees its memory at once. Without worker support the same code runs in
// the page. A failure without a message reads "image worker failed"
// (tracing) or "image detection failed" (detection).
//
//   const regions = await runTrace({ kind: 'regions', picture, options }, signal);
import { loadEngine, loadEngineModule } from '../engine/engine';
import type { PackedLines, PackedRegions } from '../engine/imports';
import { answerTrace, type TraceReply, type TraceRequest } from './traceProtocol';

type Answer<R extends TraceRequest> = R['kind'] extends 'detect' ? boolean : R['kind'] extends 'regions' ? PackedRegions : PackedLines;

const failureText = (request: TraceRequest) => (request.kind === 'detect' ? 'image detection failed' : 'image worker failed');

function answerOf<R extends TraceRequest>(request: R, reply: TraceReply): Answer<R> {
  if ('error' in reply) throw new Error(reply.error || failureText(request));
  if ('detectedLineArt' in reply) return reply.detectedLineArt as Answer<R>;
  if ('packedRegions' in reply) return reply.packedRegions as Answer<R>;
  return reply.packedLines as Answer<R>;
}

function inWorker(request: TraceRequest, module: WebAssembly.Module, signal?: AbortSignal): Promise<TraceReply> {
  return new Promise((resolve, reject) => {
    const worker = new Worker(new URL('./trace-worker.ts', import.meta.url), { type: 'module', name: 'trace-worker' });
    const end = () => {
      worker.terminate();
      signal?.removeEventListener('abort', abort);
    };
    const abort = () => {
      end();
      reject(signal!.reason);
    };
    signal?.addEventListener('abort', abort, { once: true });
    worker.onmessage = (event) => {
      end();
      resolve(event.data as TraceReply);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      end();
      resolve({ error: failureText(request) });
    };
    worker.postMessage({ module });
    worker.postMessage(request, [request.picture.data.buffer as ArrayBuffer]);
  });
}

export async function runTrace<R extends TraceRequest>(request: R, signal?: AbortSignal): Promise<Answer<R>> {
  signal?.throwIfAborted();
  const reply = typeof Worker === 'function' ? await inWorker(request, await loadEngineModule(), signal) : answerTrace(await loadEngine(), request);
  signal?.throwIfAborted();
  return answerOf(request, reply);
}
