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

  it('rejects when the module cannot be instantiated, rather than waiting for ever', async () => {
    // A module that imports a function the engine's glue does not offer.
    const foreign = new WebAssembly.Module(
      new Uint8Array([
        0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x01, 0x04, 0x01, 0x60, 0x00, 0x00, 0x02, 0x0a, 0x01, 0x04, 0x6e, 0x6f, 0x6e, 0x65, 0x01, 0x66, 0x00,
        0x00,
      ]),
    );
    await expect(instantiateEngine(foreign)).rejects.toThrow();
  });
});
