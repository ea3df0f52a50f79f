// The page's side of the font worker: one worker, created on first use and
// ended after 2 idle seconds; a request unanswered within 15 seconds ends
// the worker and fails, so a font that stalls the parser is refused, not
// waited for. Where workers are missing the same code runs here.
//
//   const preview = await previewInWorker(bytes, 'DejaVu Sans');   // null: no preview
import { parseFontFile } from './fontFront';
import { FontLoadError } from './fontErrors';
import { fontPreview, type FontPreview } from './fontPreview';

const ANSWER_TIMEOUT_MS = 15_000;
const IDLE_MS = 2_000;

let worker: Worker | null = null;
let idleTimer: ReturnType<typeof setTimeout> | undefined;
let nextId = 0;
const pending = new Map<number, { resolve: (p: FontPreview | null) => void; timer: ReturnType<typeof setTimeout> }>();

function endWorker() {
  worker?.terminate();
  worker = null;
  for (const [id, p] of pending) {
    clearTimeout(p.timer);
    p.resolve(null);
    pending.delete(id);
  }
}

function startWorker(): Worker {
  const w = new Worker(new URL('./fontWorker.ts', import.meta.url), { type: 'module', name: 'font-worker' });
  w.onmessage = (event: MessageEvent<{ id: number; preview: FontPreview | null }>) => {
    const p = pending.get(event.data.id);
    if (!p) return;
    pending.delete(event.data.id);
    clearTimeout(p.timer);
    p.resolve(event.data.preview);
    if (pending.size === 0) idleTimer = setTimeout(endWorker, IDLE_MS);
  };
  w.onerror = () => endWorker();
  return w;
}

/** The font's preview computed in the worker: null when the font fails to parse, has no preview, or the worker took longer than 15 seconds. */
export function previewInWorker(bytes: Uint8Array, fullName: string): Promise<FontPreview | null> {
  if (typeof Worker === 'undefined') {
    try {
      return Promise.resolve(fontPreview(parseFontFile(bytes, fullName).font, fullName));
    } catch {
      return Promise.resolve(null);
    }
  }
  clearTimeout(idleTimer);
  worker ??= startWorker();
  const id = ++nextId;
  const copy = bytes.slice().buffer;
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      pending.delete(id);
      resolve(null);
      endWorker();
    }, ANSWER_TIMEOUT_MS);
    pending.set(id, { resolve, timer });
    worker!.postMessage({ id, bytes: copy, fullName }, [copy]);
  });
}

/** Refuses with "font-file-unavailable" a font the worker could not parse within its time. */
export async function checkedInWorker(bytes: Uint8Array, fullName: string): Promise<FontPreview> {
  const preview = await previewInWorker(bytes, fullName);
  if (!preview) throw new FontLoadError('font-file-unavailable');
  return preview;
}
