// Previews of the installed fonts for the text dialog's list: each font's
// name drawn in its own face, computed in the font worker through the font
// queue and kept in a least-recently-used cache of 2048 entries and about
// 16 MiB. A row asks while it is in view; rows asking for one font share
// one run, and a run nobody waits for any more does no work. A font whose
// preview fails while someone waits is marked failed and leaves the lists.
//
//   const request = systemFontPreviews.preview(candidate);   // a row in view
//   const preview = await request.preview;                   // null: none
//   request.release();                                       // the row left the view
import { addFailedFont, isFailedFont, type FailedFont } from '../platform/tabletFonts';
import { FontLoadError, fontSizeAllowed } from './fontErrors';
import type { FontPreview } from './fontPreview';
import { fontQueue, type PriorityQueue } from './fontQueue';
import { fontWorker, type FontWorkerClient } from './fontWorkerClient';

export interface PreviewedFont {
  readonly fullName: string;
  readonly postscriptName: string;
  readonly bytes: () => Promise<Uint8Array>;
}

export const MAX_PREVIEW_ENTRIES = 2048;
export const MAX_PREVIEW_BYTES = 16 * 1024 * 1024;

/** The estimated memory of a cached preview: its path texts as UTF-16 and a fixed overhead. */
export const previewWeight = (p: FontPreview) => ((p.name?.d.length ?? 0) + (p.sample?.d.length ?? 0) + 128) * 2;

const previewKey = (font: Pick<PreviewedFont, 'fullName' | 'postscriptName'>) => `${font.postscriptName}\n${font.fullName}`;

/** Previews by key, oldest use first, within an entry and a weight budget. */
export class PreviewCache {
  private readonly entries = new Map<string, { preview: FontPreview; weight: number }>();
  private bytes = 0;

  /** The cached preview, now the most recently used. */
  get(key: string): FontPreview | undefined {
    const entry = this.entries.get(key);
    if (!entry) return undefined;
    this.entries.delete(key);
    this.entries.set(key, entry);
    return entry.preview;
  }

  get size(): { entries: number; bytes: number } {
    return { entries: this.entries.size, bytes: this.bytes };
  }

  /** Keeps the preview, making room by dropping the least recently used ones; one heavier than the whole budget is not kept. */
  put(key: string, preview: FontPreview): void {
    const weight = previewWeight(preview);
    if (weight > MAX_PREVIEW_BYTES || this.entries.has(key)) return;
    const fits = () => this.entries.size < MAX_PREVIEW_ENTRIES && this.bytes + weight <= MAX_PREVIEW_BYTES;
    for (const [oldest, entry] of this.entries) {
      if (fits()) break;
      this.entries.delete(oldest);
      this.bytes -= entry.weight;
    }
    this.entries.set(key, { preview, weight });
    this.bytes += weight;
  }
}

export interface PreviewRequest {
  readonly preview: Promise<FontPreview | null>;
  /** Ends this user's wait; a run nobody waits for does nothing. Once only. */
  release(): void;
}

interface InFlight {
  users: number;
  preview: Promise<FontPreview | null>;
}

export interface PreviewServices {
  readonly worker: Pick<FontWorkerClient, 'ask'>;
  readonly queue: PriorityQueue;
  readonly isFailed: (postScriptName: string) => boolean;
  readonly markFailed: (record: FailedFont) => void;
}

export class SystemFontPreviews {
  readonly cache = new PreviewCache();
  private readonly inFlight = new Map<string, InFlight>();

  constructor(private readonly services: PreviewServices) {}

  /** The cached preview, without asking for one. */
  cached(font: PreviewedFont): FontPreview | undefined {
    return this.services.isFailed(font.postscriptName) ? undefined : this.cache.get(previewKey(font));
  }

  /** The font's preview: at once when failed (null) or cached, else from the worker. */
  preview(font: PreviewedFont): PreviewRequest {
    const key = previewKey(font);
    const known = this.services.isFailed(font.postscriptName) ? null : this.cache.get(key);
    if (known !== undefined) return { preview: Promise.resolve(known), release: () => {} };
    const running = this.inFlight.get(key);
    const flight = running ?? { users: 0, preview: Promise.resolve(null) };
    flight.users++;
    // Counted before the run is queued: the queue may start it at once.
    if (!running) this.start(font, key, flight);
    let released = false;
    return {
      preview: flight.preview,
      release: () => {
        if (released) return;
        released = true;
        flight.users--;
      },
    };
  }

  private start(font: PreviewedFont, key: string, flight: InFlight): void {
    const run = async (): Promise<FontPreview | null> => {
      if (flight.users === 0) return null;
      try {
        const bytes = await font.bytes();
        if (!fontSizeAllowed(bytes.byteLength)) throw new FontLoadError('font-size-limit');
        const answer = await this.services.worker.ask(bytes, font.fullName);
        if (!answer?.preview) throw new FontLoadError('font-preview-unavailable');
        this.cache.put(key, answer.preview);
        return answer.preview;
      } catch {
        if (flight.users > 0) this.services.markFailed({ name: font.fullName, postScriptName: font.postscriptName });
        return null;
      }
    };
    // Ahead of the runs whose rows left the view, which then do no work.
    flight.preview = this.services.queue.add(run, () => (flight.users > 0 ? 1 : 0)).finally(() => this.inFlight.delete(key));
    this.inFlight.set(key, flight);
  }
}

export const systemFontPreviews = new SystemFontPreviews({
  worker: fontWorker,
  queue: fontQueue,
  isFailed: isFailedFont,
  markFailed: addFailedFont,
});
