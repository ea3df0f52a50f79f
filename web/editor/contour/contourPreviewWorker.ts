// The contour preview worker: a module worker that computes appliqué
// contours with its own engine copy. The page posts the compiled engine
// module first ({module}), then one request at a time.
import { instantiateEngine } from '../../engine/engine';
import { contourPath, installGeometryEngine } from '../../engine/geometry';
import { answerContour, type ContourReply, type ContourRequest, type ContourSourceCache } from './contourProtocol';

interface Scope {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage(message: unknown): void;
}

const scope = self as unknown as Scope;
const cache: ContourSourceCache = { sourceKey: null, path: null };
let engine: Promise<unknown> | null = null;

scope.onmessage = (event) => {
  const data = event.data as { module: WebAssembly.Module } | ContourRequest;
  if ('module' in data) {
    engine = instantiateEngine(data.module).then((e) => installGeometryEngine(e));
    return;
  }
  (engine ?? Promise.reject(new Error('contour worker has no engine module'))).then(
    () => scope.postMessage(answerContour(cache, data, contourPath)),
    () => scope.postMessage({ id: data.id, sourceKey: data.sourceKey, ok: false, error: 'engine unavailable' } satisfies ContourReply),
  );
};
