// The font-pack import worker: reads ZIP and BX font packs with its own
// engine copy, so that a large pack never holds up the page. The page posts
// the compiled engine module with the files; the worker answers each
// progress step, then the draft or the failure, and is ended after one import.
import { instantiateEngine } from '../engine/engine';
import { importFontPacks, type PackFile } from '../engine/fonts';

interface Scope {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage(message: unknown): void;
}
const scope = self as unknown as Scope;

scope.onmessage = async (event) => {
  const { module, files } = event.data as { module: WebAssembly.Module; files: PackFile[] };
  try {
    const engine = await instantiateEngine(module);
    const draft = importFontPacks(files, (step) => scope.postMessage({ step }), engine);
    scope.postMessage({ draft });
  } catch (error) {
    scope.postMessage({ error: error instanceof Error ? error.message : String(error) });
  }
};
