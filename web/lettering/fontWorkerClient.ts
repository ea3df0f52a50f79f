// The page's side of the font worker: one worker, created on first use and
// ended after 2 idle seconds; a request unanswered within 15 seconds ends
// the worker and fails, so a font that stalls the parser is refused, not
// waited for. Where workers are missing the same code runs here.
//
//   const answer = await fontWorker.ask(bytes, 'DejaVu Sans');   // {parsed, preview}; null: no answer in time
import { FontLoadError } from './fontErrors';
import { answerFontRequest, type FontAnswer } from './fontWorkerAnswer';

const ANSWER_TIMEOUT_MS = 15_000;
const IDLE_MS = 2_000;

/** What the client needs of a worker (a fake one in tests). */
export interface FontWorkerPort {
  onmessage: ((event: MessageEvent<{ id: number } & FontAnswer>) => void) | null;
  onerror: ((event: unknown) => void) | null;
  postMessage(message: unknown, transfer: Transferable[]): void;
  terminate(): void;
}

const startFontWorker = (): FontWorkerPort =>
  new Worker(new URL('./fontWorker.ts', import.meta.url), { type: 'module', name: 'font-worker' }) as unknown as FontWorkerPort;

export class FontWorkerClient {
  private worker: FontWorkerPort | null = null;
  private idleTimer: ReturnType<typeof setTimeout> | undefined;
  private nextId = 0;
  private readonly pending = new Map<number, { resolve: (a: FontAnswer | null) => void; timer: ReturnType<typeof setTimeout> }>();

  /** `start` makes the worker; null runs the requests in the page. */
  constructor(private readonly start: (() => FontWorkerPort) | null = typeof Worker === 'undefined' ? null : startFontWorker) {}

  /** The worker's answer for the font: null when the worker ended or took longer than 15 seconds. The bytes are handed over. */
  ask(bytes: Uint8Array, fullName: string): Promise<FontAnswer | null> {
    if (!this.start) return Promise.resolve(answerFontRequest(bytes, fullName));
    clearTimeout(this.idleTimer);
    const worker = (this.worker ??= this.connect(this.start()));
    const id = ++this.nextId;
    const buffer = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength ? bytes.buffer : bytes.slice().buffer;
    return new Promise((resolve) => {
      const timer = setTimeout(() => this.end(), ANSWER_TIMEOUT_MS);
      this.pending.set(id, { resolve, timer });
      worker.postMessage({ id, bytes: buffer, fullName }, [buffer as ArrayBuffer]);
    });
  }

  private connect(worker: FontWorkerPort): FontWorkerPort {
    worker.onmessage = (event) => {
      const { id, ...answer } = event.data;
      const p = this.pending.get(id);
      if (!p) return;
      this.pending.delete(id);
      clearTimeout(p.timer);
      p.resolve(answer);
      if (this.pending.size === 0) this.idleTimer = setTimeout(() => this.end(), IDLE_MS);
    };
    worker.onerror = () => this.end();
    return worker;
  }

  /** Ends the worker; every request still waiting gets no answer. */
  private end() {
    clearTimeout(this.idleTimer);
    this.worker?.terminate();
    this.worker = null;
    for (const [id, p] of this.pending) {
      clearTimeout(p.timer);
      p.resolve(null);
      this.pending.delete(id);
    }
  }
}

/** The page's font worker, shared by font loads and previews. */
export const fontWorker = new FontWorkerClient();

/**
 * Refuses with "font-file-unavailable" a font the worker gave no answer for
 * within its time (one that stalls the parser), so that the page's own parse
 * after it cannot hang the window; a font the worker could not parse is
 * left to that parse, which names the fault.
 */
export async function answeredInWorker(bytes: Uint8Array, fullName: string, worker: Pick<FontWorkerClient, 'ask'> = fontWorker): Promise<FontAnswer> {
  const answer = await worker.ask(bytes.slice(), fullName);
  if (!answer) throw new FontLoadError('font-file-unavailable');
  return answer;
}

/** Refuses with "font-file-unavailable" a font the worker could not parse within its time. */
export async function checkedInWorker(bytes: Uint8Array, fullName: string): Promise<void> {
  if (!(await answeredInWorker(bytes, fullName)).parsed) throw new FontLoadError('font-file-unavailable');
}
