// Loading the engine's WebAssembly build.
//
// The module is compiled once (compileEngineModule) and every copy of the
// engine, on the main thread or in a worker, is instantiated from that one
// compiled module, so restarting a cancelled worker costs no compile.
import createEngine from '$engine-build/tessaline-engine.mjs';
import wasmUrl from '$engine-build/tessaline-engine.wasm?url';

/** The functions the engine's binding exports, under their C++ names. */
export interface EngineModule {
  engineVersion(): string;
  evaluateParityCase(line: string): string;
  numberToText(value: number): string;
  jsRound(value: number): number;
}

/** Compiles the engine's WebAssembly module from the page's assets. */
export function compileEngineModule(): Promise<WebAssembly.Module> {
  return WebAssembly.compileStreaming(fetch(wasmUrl));
}

/** Instantiates one engine copy from an already compiled module. */
export function instantiateEngine(module: WebAssembly.Module): Promise<EngineModule> {
  return createEngine({
    instantiateWasm(imports, receive) {
      void WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
      return {};
    },
  });
}

let mainThreadEngine: Promise<EngineModule> | null = null;

/** The main thread's engine copy, compiled and instantiated on first use. */
export function loadEngine(): Promise<EngineModule> {
  mainThreadEngine ??= compileEngineModule().then(instantiateEngine);
  return mainThreadEngine;
}
