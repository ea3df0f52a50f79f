// The engine's WebAssembly build for page tests, instantiated once per test
// file and handed to the model's checks and the symmetry geometry.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { instantiateEngine, type EngineModule } from '../../engine/engine';
import { installJoinedSymmetryEngine } from '../../engine/joinedSymmetry';
import { useModelEngine } from '../params';

const wasmPath = fileURLToPath(new URL('../../../build/wasm/engine/wasm/tessaline-engine.wasm', import.meta.url));

export async function loadTestEngine(): Promise<EngineModule> {
  const engine = await instantiateEngine(new WebAssembly.Module(readFileSync(wasmPath)));
  useModelEngine(engine);
  installJoinedSymmetryEngine(engine);
  return engine;
}
