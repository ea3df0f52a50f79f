// Types of the emscripten glue that make build writes to build/wasm.
declare module '$engine-build/tessaline-engine.mjs' {
  import type { EngineModule } from './engine';
  interface EngineOptions {
    wasmBinary?: ArrayBuffer | Uint8Array;
    instantiateWasm?: (imports: WebAssembly.Imports, receive: (instance: WebAssembly.Instance, module: WebAssembly.Module) => void) => object;
  }
  const createEngine: (options?: EngineOptions) => Promise<EngineModule>;
  export default createEngine;
}
