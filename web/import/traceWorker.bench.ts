// The trace worker's round trip on the benchmark's 1,000 x 1,000 picture of
// eight colours (engine/trace/sample_pictures.cpp, painted again here):
// the page's own runTrace, from the pixels transferred to a fresh worker,
// its engine copy, the trace and the packing in the binding, to the arrays
// transferred back and unpackRegions (target: under 1 s). The worker is the
// page's trace-worker.ts, bundled by Vite and run in a Node worker thread
// behind a Worker of the page's shape.
//   (cd web && npx vitest bench --run import/traceWorker.bench.ts)
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { Worker as ThreadWorker } from 'node:worker_threads';
import { build } from 'vite';
import { afterAll, bench, describe } from 'vitest';
import { unpackRegions, type Picture } from '../engine/imports';
import { DEFAULT_IMAGE_SETTINGS, traceOptions } from './imageOptions';
import { runTrace } from './traceClient';

const wasmPath = resolve(import.meta.dirname, '../../build/wasm/engine/wasm/tessaline-engine.wasm');
const bundleDir = mkdtempSync(join(tmpdir(), 'tessaline-trace-worker-'));
await build({
  configFile: false,
  logLevel: 'silent',
  resolve: { alias: { '$engine-build': resolve(import.meta.dirname, '../../build/wasm/engine/wasm') } },
  ssr: { noExternal: true },
  build: {
    ssr: resolve(import.meta.dirname, 'trace-worker.ts'),
    outDir: bundleDir,
    emptyOutDir: true,
    rollupOptions: { output: { entryFileNames: 'trace-worker.mjs' } },
  },
});
// The worker's `self` on a worker thread's port.
const threadSelf = `import { parentPort } from 'node:worker_threads';
globalThis.self = { set onmessage(f) { parentPort.on('message', (data) => f({ data })); }, postMessage: (m, t) => parentPort.postMessage(m, t) };
await import(${JSON.stringify(join(bundleDir, 'trace-worker.mjs'))});`;

/** A Worker of the page's shape on a Node worker thread; transfers stay transfers. */
class ThreadBackedWorker {
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: ((event: { preventDefault(): void }) => void) | null = null;
  readonly #thread = new ThreadWorker(threadSelf, { eval: true });
  constructor() {
    this.#thread.on('message', (data) => this.onmessage?.({ data }));
    this.#thread.on('error', () => this.onerror?.({ preventDefault() {} }));
  }
  postMessage(message: unknown, transfer: Transferable[] = []) {
    this.#thread.postMessage(message, transfer as never);
  }
  terminate() {
    void this.#thread.terminate();
  }
}
globalThis.Worker = ThreadBackedWorker as unknown as typeof Worker;
// The page compiles the engine once from its URL; here the URL is the build's file.
const realFetch = globalThis.fetch;
globalThis.fetch = (async () => new Response(readFileSync(wasmPath), { headers: { 'content-type': 'application/wasm' } })) as typeof fetch;
afterAll(() => {
  globalThis.fetch = realFetch;
  rmSync(bundleDir, { recursive: true, force: true });
});

// The eight-colour picture: shapes over a cream ground, each pixel covered by 4 x 4 samples.
function eightColorPicture(size: number): Picture {
  const data = new Uint8Array(size * size * 4);
  const fill = (rgb: number) => {
    for (let i = 0; i < size * size; i++) data.set([rgb >> 16, (rgb >> 8) & 255, rgb & 255, 255], i * 4);
  };
  const paint = (x0: number, y0: number, x1: number, y1: number, rgb: number, inside: (x: number, y: number) => boolean) => {
    for (let y = Math.max(0, Math.floor(y0)); y <= Math.min(size - 1, Math.ceil(y1)); y++) {
      for (let x = Math.max(0, Math.floor(x0)); x <= Math.min(size - 1, Math.ceil(x1)); x++) {
        let hits = 0;
        for (let sy = 0; sy < 4; sy++) for (let sx = 0; sx < 4; sx++) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4) ? 1 : 0;
        const k = hits / 16;
        const at = (y * size + x) * 4;
        for (let c = 0; c < 3; c++) data[at + c] = Math.round(((rgb >> (16 - 8 * c)) & 255) * k + data[at + c]! * (1 - k));
      }
    }
  };
  const s = size / 1000;
  const ring = (cx: number, cy: number, outer: number, inner: number, rgb: number) =>
    paint(cx - outer, cy - outer, cx + outer, cy + outer, rgb, (x, y) => Math.hypot(x - cx, y - cy) <= outer && Math.hypot(x - cx, y - cy) >= inner);
  const disc = (cx: number, cy: number, r: number, rgb: number) => ring(cx, cy, r, 0, rgb);
  const rect = (x0: number, y0: number, x1: number, y1: number, rgb: number) => paint(x0, y0, x1, y1, rgb, (x, y) => x >= x0 && x <= x1 && y >= y0 && y <= y1);
  const stroke = (ax: number, ay: number, bx: number, by: number, width: number, rgb: number) => {
    const h = width / 2;
    const along = (x: number, y: number) => Math.min(1, Math.max(0, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)));
    paint(Math.min(ax, bx) - h, Math.min(ay, by) - h, Math.max(ax, bx) + h, Math.max(ay, by) + h, rgb, (x, y) => {
      const t = along(x, y);
      return Math.hypot(x - ax - t * (bx - ax), y - ay - t * (by - ay)) <= h;
    });
  };
  fill(0xf4f1e8);
  rect(0, 700 * s, size, 1000 * s, 0x2e6b3a);
  disc(300 * s, 320 * s, 220 * s, 0xd83a2f);
  disc(640 * s, 380 * s, 200 * s, 0x2a5fb0);
  ring(640 * s, 380 * s, 120 * s, 70 * s, 0xf2c230);
  stroke(80 * s, 900 * s, 920 * s, 620 * s, 40 * s, 0x1b1b1b);
  disc(820 * s, 820 * s, 110 * s, 0x8e44ad);
  rect(120 * s, 560 * s, 420 * s, 660 * s, 0xf08a24);
  for (let k = 0; k < 12; k++) disc((100 + 75 * k) * s, 120 * s, 22 * s, k % 2 ? 0xf2c230 : 0x2a5fb0);
  return { width: size, height: size, data };
}

// The benchmark's options (engine/trace/trace_benchmarks.cpp) as the dialog maps them: the default
// settings with eight colours, 1,000 pixels across 100 mm (10 px/mm).
const options = traceOptions({ ...DEFAULT_IMAGE_SETTINGS, colorCount: 8 }, { workingWidthPx: 1000, targetWidthMm: 100 });
const picture = eightColorPicture(1000);

describe('the trace worker round trip (target: under 1 s)', () => {
  bench(
    'regions of the 1,000 x 1,000 eight-colour picture, pixels to unpacked regions',
    async () => {
      // The page hands its buffer over, so every run sends a copy of its own.
      const { regions } = unpackRegions(await runTrace({ kind: 'regions', picture: { ...picture, data: picture.data.slice() }, options }));
      if (regions.length === 0) throw new Error('no regions traced');
    },
    { iterations: 5, warmupIterations: 1 },
  );
});
