// The trace worker: one request with its own engine copy, then the page
// terminates it. The page posts the compiled engine module first ({module}),
// then the request; the picture's buffer arrives transferred.
import { instantiateEngine } from '../engine/engine';
import { installGeometryEngine } from '../engine/geometry';
import { answerTrace, replyTransfers, type TraceRequest } from './traceProtocol';

interface Scope {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage(message: unknown, transfer?: Transferable[]): void;
}

const scope = self as unknown as Scope;
let engine: ReturnType<typeof instantiateEngine> | null = null;

scope.onmessage = (event) => {
  const data = event.data as { module: WebAssembly.Module } | TraceRequest;
  if ('module' in data) {
    engine = instantiateEngine(data.module).then((e) => (installGeometryEngine(e), e));
    return;
  }
  (engine ?? Promise.reject(new Error('trace worker has no engine module'))).then(
    (e) => {
      const reply = answerTrace(e, data);
      scope.postMessage(reply, replyTransfers(reply));
    },
    () => scope.postMessage({ error: 'image worker failed' }),
  );
};
