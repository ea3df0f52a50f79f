// Runs the engine's benchmark corpus in WebAssembly under Node and sets each
// figure beside the native one from Google Benchmark's JSON report.
//
//   node tools/wasm-bench.mjs ENGINE_MJS [NATIVE_JSON]
import { existsSync, readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

const [engineMjs, nativeJson] = process.argv.slice(2);
const { default: createEngine } = await import(pathToFileURL(engineMjs).href);
const engine = await createEngine({ wasmBinary: readFileSync(engineMjs.replace(/\.mjs$/, '.wasm')) });

const native = new Map();
if (nativeJson && existsSync(nativeJson)) {
  for (const b of JSON.parse(readFileSync(nativeJson, 'utf8')).benchmarks) {
    const toUs = { ns: 1e-3, us: 1, ms: 1e3, s: 1e6 }[b.time_unit] ?? 1;
    native.set(b.name, b.real_time * toUs);
  }
}

// Times one case: repeat until at least 0.2 s have passed, after a warm-up.
function timeCase(name) {
  engine.runBenchCase(name, 1);
  let times = 1;
  for (;;) {
    const start = performance.now();
    engine.runBenchCase(name, times);
    const elapsed = performance.now() - start;
    if (elapsed >= 200) return (elapsed * 1e3) / times;
    times *= elapsed < 20 ? 10 : 2;
  }
}

const rows = [];
for (const name of engine.benchCaseNames().split('\n').filter(Boolean)) {
  const wasmUs = timeCase(name);
  const nativeUs = native.get(name);
  rows.push({ name, nativeUs, wasmUs, ratio: nativeUs ? wasmUs / nativeUs : undefined });
}
const fmt = (v, digits = 1) => (v === undefined ? '-' : v.toFixed(digits));
console.log('case'.padEnd(48), 'native µs'.padStart(12), 'wasm µs'.padStart(12), 'wasm/native'.padStart(12));
for (const r of rows) {
  console.log(r.name.padEnd(48), fmt(r.nativeUs).padStart(12), fmt(r.wasmUs).padStart(12), fmt(r.ratio, 2).padStart(12));
}
