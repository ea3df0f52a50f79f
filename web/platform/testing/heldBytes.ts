// Memory figures for benchmarks and leak tests: full collections on demand,
// and what the heap holds after them.
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';

setFlagsFromString('--expose-gc');
export const collectGarbage = runInNewContext('gc') as () => void;

export const MiB = 1024 * 1024;

/**
 * What the JavaScript heap holds after two full collections, with its
 * buffers ("external") unless `heapOnly`: buffers are freed a moment after a
 * collection, and the engine's WebAssembly memory counts as external, grows
 * with what it computes and never shrinks.
 */
export async function heldBytes(heapOnly = false): Promise<number> {
  for (let i = 0; i < 2; i++) {
    collectGarbage();
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const m = process.memoryUsage();
  return heapOnly ? m.heapUsed : m.heapUsed + m.external;
}
