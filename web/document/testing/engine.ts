// The engine's WebAssembly build for page tests, instantiated once per test
// file and handed to the model's checks, the symmetry geometry and the
// in-the-hoop motif assignment.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { instantiateEngine, type EngineModule } from '../../engine/engine';
import { installIthEngine } from '../../engine/ith';
import { installJoinedSymmetryEngine } from '../../engine/joinedSymmetry';
import { useModelEngine } from '../params';

// From the file's own folder, which a DOM test environment's URL cannot resolve.
const wasmPath = resolve(import.meta.dirname, '../../../build/wasm/engine/wasm/tessaline-engine.wasm');

export async function loadTestEngine(): Promise<EngineModule> {
  const engine = await instantiateEngine(new WebAssembly.Module(readFileSync(wasmPath)));
  useModelEngine(engine);
  installJoinedSymmetryEngine(engine);
  installIthEngine(engine);
  return engine;
}
