// Importing font packs for the review: the files checked first (".zip" or
// ".bx", 128 MiB and 10,000 files at most), then read in the import worker,
// which reports its steps and to which the files' bytes are handed over. A
// cancelled import ends the worker at once.
//
//   const run = startFontPackImport(files, (step) => show(step));
//   const draft = await run.draft;      // or run.cancel()
import { loadEngineModule } from '../engine/engine';
import type { FontDraft, PackFile } from '../engine/fonts';

export const MAX_IMPORT_BYTES = 128 * 1024 * 1024;
export const MAX_IMPORT_FILES = 10_000;

/** The message key that refuses these files before any is read, or null. */
export function importRefusal(files: readonly { name: string; size: number }[]): 'fonts.importTypes' | 'fonts.importLimit' | 'fonts.importError' | null {
  if (!files.every((f) => /\.(zip|bx)$/i.test(f.name))) return 'fonts.importTypes';
  if (files.reduce((s, f) => s + f.size, 0) > MAX_IMPORT_BYTES) return 'fonts.importLimit';
  if (files.length > MAX_IMPORT_FILES) return 'fonts.importError';
  return null;
}

export class ImportCancelled extends Error {
  override readonly name = 'ImportCancelled';
}

export function startFontPackImport(files: readonly PackFile[], onStep: (step: string) => void): { draft: Promise<FontDraft>; cancel: () => void } {
  const worker = new Worker(new URL('./fontPackWorker.ts', import.meta.url), { type: 'module', name: 'font-pack-worker' });
  let fail: (error: Error) => void = () => {};
  const draft = new Promise<FontDraft>((resolve, reject) => {
    fail = reject;
    worker.onmessage = (event: MessageEvent<{ step?: string; draft?: FontDraft; error?: string }>) => {
      if (event.data.step !== undefined) return onStep(event.data.step);
      worker.terminate();
      if (event.data.draft) resolve(event.data.draft);
      else reject(new Error(event.data.error ?? 'font pack import failed'));
    };
    worker.onerror = () => {
      worker.terminate();
      reject(new Error('font pack worker failed'));
    };
    // The files' bytes move to the worker rather than being copied: a pack may be 128 MiB.
    const buffers = [...new Set(files.map((f) => f.buffer.buffer as ArrayBuffer))];
    loadEngineModule().then((module) => worker.postMessage({ module, files: [...files] }, buffers), reject);
  });
  return {
    draft,
    cancel: () => {
      worker.terminate();
      fail(new ImportCancelled());
    },
  };
}
