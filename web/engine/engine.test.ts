import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { compileEngineModule, instantiateEngine } from './engine';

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

describe('compiling the engine in a worker', () => {
  afterEach(() => vi.unstubAllGlobals());

  /** A worker that answers `answer` (a message, or an error event when it fails to run) and records its ending. */
  function stubWorker(answer: { data: unknown } | { message: string }) {
    const ended = vi.fn();
    vi.stubGlobal(
      'Worker',
      class {
        onmessage: ((event: { data: unknown }) => void) | null = null;
        onerror: ((event: { message: string }) => void) | null = null;
        constructor() {
          queueMicrotask(() => ('data' in answer ? this.onmessage?.(answer) : this.onerror?.(answer)));
        }
        terminate = ended;
      },
    );
    return ended;
  }

  it.each([
    ['the compile fails', { data: { error: 'invalid section' } }, 'invalid section'],
    ['the worker cannot run', { message: 'worker script refused' }, 'worker script refused'],
  ])('rejects with the reason and ends the worker when %s', async (_, answer, reason) => {
    const ended = stubWorker(answer);
    await expect(compileEngineModule()).rejects.toThrow(reason);
    expect(ended).toHaveBeenCalledOnce();
  });

  it('answers the module the worker posts, and ends the worker', async () => {
    const module = new WebAssembly.Module(readFileSync(wasmPath));
    const ended = stubWorker({ data: { module } });
    expect(await compileEngineModule()).toBe(module);
    expect(ended).toHaveBeenCalledOnce();
  });
});
