import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { instantiateEngine } from './engine';

const wasmPath = fileURLToPath(new URL('../../build/wasm/engine/wasm/tessaline-engine.wasm', import.meta.url));
const packageVersion = JSON.parse(readFileSync(new URL('../package.json', import.meta.url), 'utf8')).version;

describe('engine binding', () => {
  it('instantiates from a compiled module and answers its version', async () => {
    const engine = await instantiateEngine(new WebAssembly.Module(readFileSync(wasmPath)));
    expect(engine.engineVersion()).toBe(packageVersion);
  });

  it('two copies from one compiled module are independent and agree', async () => {
    const module = new WebAssembly.Module(readFileSync(wasmPath));
    const [a, b] = await Promise.all([instantiateEngine(module), instantiateEngine(module)]);
    const line = '{"fn":"version"}';
    expect(a.evaluateParityCase(line)).toBe(b.evaluateParityCase(line));
  });
});
