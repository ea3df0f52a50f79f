// The redwork worker for page tests, on a MessageChannel in this thread (as
// channelWorker.ts does for the stitch worker): installRedworkWorker is the
// code the worker script runs, and the messages are structured-cloned.
import { installRedworkWorker, type RedworkScope } from '../redworkWorkerHost';
import type { RedworkEnvironment } from '../redworkRequests';
import type { WorkerLike } from '../stitchWorkerClient';

/** An environment whose workers run on channels; `stats` counts the workers started and ended. */
export function redworkChannelEnvironment(module: WebAssembly.Module) {
  const stats = { started: 0, ended: 0 };
  const env: RedworkEnvironment = {
    createWorker: () => {
      const { port1, port2 } = new MessageChannel();
      installRedworkWorker(port1 as unknown as RedworkScope);
      stats.started++;
      const worker: WorkerLike = {
        onmessage: null,
        onerror: null,
        postMessage: (message, transfer) => port2.postMessage(message, (transfer ?? []) as Transferable[]),
        terminate: () => {
          stats.ended++;
          port1.close();
          port2.close();
        },
      };
      port2.onmessage = (event) => worker.onmessage?.(event);
      return worker;
    },
    module: () => Promise.resolve(module),
    inWindow: true,
    runHere: () => Promise.reject(new Error('unused')),
  };
  return { env, stats };
}
