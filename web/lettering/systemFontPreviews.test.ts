import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FontAnswer } from './fontWorkerAnswer';
import type { FontPreview } from './fontPreview';
import { PriorityQueue } from './fontQueue';
import { answeredInWorker, FontWorkerClient, type FontWorkerPort } from './fontWorkerClient';
import { MAX_PREVIEW_BYTES, MAX_PREVIEW_ENTRIES, PreviewCache, previewWeight, SystemFontPreviews } from './systemFontPreviews';
import type { FailedFont } from '../platform/tabletFonts';

/** A worker that answers only when told to, or at once through `auto`. */
class FakeWorker implements FontWorkerPort {
  onmessage: FontWorkerPort['onmessage'] = null;
  onerror: FontWorkerPort['onerror'] = null;
  terminated = false;
  readonly asked: { id: number; fullName: string }[] = [];
  constructor(private readonly auto: ((fullName: string) => FontAnswer) | null) {}
  postMessage(message: { id: number; fullName: string }) {
    this.asked.push(message);
    if (this.auto) queueMicrotask(() => this.answer(message.fullName, this.auto!(message.fullName)));
  }
  answer(fullName: string, answer: FontAnswer) {
    const request = this.asked.find((r) => r.fullName === fullName)!;
    this.onmessage?.({ data: { id: request.id, ...answer } } as MessageEvent<{ id: number } & FontAnswer>);
  }
  terminate() {
    this.terminated = true;
  }
}

const preview = (name: string, length = 10): FontPreview => ({ name: { d: 'M'.repeat(length), viewBox: '0 0 1 1', ratio: 1 }, sample: null });
const font = (fullName: string) => ({ fullName, postscriptName: fullName, bytes: async () => new Uint8Array(64) });

function setUp(auto: ((fullName: string) => FontAnswer) | null = null) {
  const workers: FakeWorker[] = [];
  const failed: FailedFont[] = [];
  const queue = new PriorityQueue();
  const previews = new SystemFontPreviews({
    worker: new FontWorkerClient(() => {
      workers.push(new FakeWorker(auto));
      return workers.at(-1)!;
    }),
    queue,
    isFailed: (ps) => failed.some((f) => f.postScriptName === ps),
    markFailed: (f) => failed.push(f),
  });
  const asked = () => workers.flatMap((w) => w.asked.map((r) => r.fullName));
  return { previews, workers, failed, queue, asked };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('previews of installed fonts', () => {
  it('share one run per font, and skip a run nobody waits for', async () => {
    const { previews, workers, queue, asked, failed } = setUp();
    let unblock!: () => void;
    void queue.add(() => new Promise<void>((r) => (unblock = r)));
    const b = previews.preview(font('B'));
    const bAgain = previews.preview(font('B'));
    const c = previews.preview(font('C'));
    c.release();
    const a = previews.preview(font('A'));
    unblock();
    await vi.advanceTimersByTimeAsync(0);
    expect(asked()).toEqual(['B']);
    workers[0]!.answer('B', { parsed: true, preview: preview('B') });
    expect(await b.preview).toEqual(preview('B'));
    expect(await bAgain.preview).toBe(await b.preview);
    // C's only user left before its turn: its run does no work and marks nothing failed.
    await vi.advanceTimersByTimeAsync(0);
    expect(asked()).toEqual(['B', 'A']);
    workers[0]!.answer('A', { parsed: true, preview: preview('A') });
    expect(await a.preview).toEqual(preview('A'));
    expect(await c.preview).toBeNull();
    expect(asked()).toEqual(['B', 'A']);
    expect(failed).toEqual([]);
    // Answered from the cache without the worker.
    expect(await previews.preview(font('A')).preview).toEqual(preview('A'));
    expect(asked()).toEqual(['B', 'A']);
  });

  it('mark a font failed when its preview fails while someone waits, not after all left', async () => {
    const { previews, workers, failed, asked } = setUp();
    const broken = previews.preview(font('Broken'));
    await vi.advanceTimersByTimeAsync(0);
    workers[0]!.answer('Broken', { parsed: false, preview: null });
    expect(await broken.preview).toBeNull();
    expect(failed.map((f) => f.name)).toEqual(['Broken']);
    // A failed font answers null at once, without the worker.
    expect(await previews.preview(font('Broken')).preview).toBeNull();
    expect(asked()).toEqual(['Broken']);

    const left = previews.preview(font('Left'));
    await vi.advanceTimersByTimeAsync(0);
    left.release();
    workers[0]!.answer('Left', { parsed: true, preview: null });
    expect(await left.preview).toBeNull();
    expect(failed.map((f) => f.name)).toEqual(['Broken']);
  });

  it('end the worker 2 s after its last answer, and after 15 s without one, which fails the font', async () => {
    const { previews, workers, failed } = setUp();
    const first = previews.preview(font('Quick'));
    await vi.advanceTimersByTimeAsync(0);
    workers[0]!.answer('Quick', { parsed: true, preview: preview('Quick') });
    await first.preview;
    await vi.advanceTimersByTimeAsync(1999);
    expect(workers[0]!.terminated).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(workers[0]!.terminated).toBe(true);

    const stalled = previews.preview(font('Stall'));
    await vi.advanceTimersByTimeAsync(14_999);
    expect(workers).toHaveLength(2);
    expect(workers[1]!.terminated).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(workers[1]!.terminated).toBe(true);
    expect(await stalled.preview).toBeNull();
    expect(failed.map((f) => f.name)).toEqual(['Stall']);
  });
});

describe('a font file parsed in the page', () => {
  it('is refused when the worker gives no answer within 15 s, and left to the page when it answers, parsed or not', async () => {
    const workers: FakeWorker[] = [];
    const worker = new FontWorkerClient(() => {
      workers.push(new FakeWorker(null));
      return workers.at(-1)!;
    });
    const stalled = answeredInWorker(new Uint8Array(64), 'Stall.ttf', worker);
    const refused = expect(stalled).rejects.toMatchObject({ code: 'font-file-unavailable' });
    await vi.advanceTimersByTimeAsync(15_000);
    await refused;
    const bad = answeredInWorker(new Uint8Array(64), 'Bad.ttf', worker);
    await vi.advanceTimersByTimeAsync(0);
    workers[1]!.answer('Bad.ttf', { parsed: false, preview: null });
    expect(await bad).toEqual({ parsed: false, preview: null });
  });
});

describe('the preview cache', () => {
  it('weighs the path texts, makes room by dropping the least recently used, and never keeps one over the budget', () => {
    const cache = new PreviewCache();
    expect(previewWeight({ name: { d: 'x'.repeat(100), viewBox: '', ratio: 1 }, sample: { d: 'y'.repeat(22), viewBox: '', ratio: 1 } })).toBe(500);
    // Half the budget each (less the overhead): two fit, a third pushes out the least recently used.
    const half = preview('', MAX_PREVIEW_BYTES / 4 - 128);
    cache.put('one', half);
    cache.put('two', half);
    expect(cache.size).toEqual({ entries: 2, bytes: MAX_PREVIEW_BYTES });
    cache.get('one');
    cache.put('three', half);
    expect(cache.size).toEqual({ entries: 2, bytes: MAX_PREVIEW_BYTES });
    expect([cache.get('two'), cache.get('one'), cache.get('three')].map(Boolean)).toEqual([false, true, true]);
    // Heavier than the whole budget: never kept, and nothing pushed out for it.
    cache.put('huge', preview('', MAX_PREVIEW_BYTES / 2));
    expect([cache.get('huge'), cache.size.entries]).toEqual([undefined, 2]);
  });

  it('keeps at most 2048 entries', () => {
    const cache = new PreviewCache();
    for (let i = 0; i < MAX_PREVIEW_ENTRIES; i++) cache.put(`k${i}`, preview(''));
    cache.put('late', preview(''));
    expect([Boolean(cache.get('late')), cache.get('k0'), cache.size.entries]).toEqual([true, undefined, MAX_PREVIEW_ENTRIES]);
  });
});
