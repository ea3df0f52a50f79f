// Compiles the engine's WebAssembly module off the page's main thread and
// posts it back, so the page's first frames and chunks are not held up by the
// streaming compile. Answers {module} or {error}.
import wasmUrl from '$engine-build/tessaline-engine.wasm?url';

WebAssembly.compileStreaming(fetch(wasmUrl)).then(
  (module) => postMessage({ module }),
  (error: unknown) => postMessage({ error: error instanceof Error ? error.message : String(error) }),
);
