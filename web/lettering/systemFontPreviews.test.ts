import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FontAnswer } from './fontWorkerAnswer';
import type { FontPreview } from './fontPreview';
import { PriorityQueue } from './fontQueue';
import { FontWorkerClient, type FontWorkerPort } from './fontWorkerClient';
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
    pageHidden: () => hidden,
  });
  const asked = () => workers.flatMap((w) => w.asked.map((r) => r.fullName));
  return { previews, workers, failed, queue, asked };
}

let hidden = false;
beforeEach(() => {
  vi.useFakeTimers();
  hidden = false;
});
afterEach(() => vi.useRealTimers());

describe('previews of installed fonts', () => {
  it('share one run per font, put a font in view ahead of the prefetch, and skip a run nobody waits for', async () => {
    const { previews, workers, queue, asked, failed } = setUp();
    let unblock!: () => void;
    void queue.add(() => new Promise<void>((r) => (unblock = r)));
    const a = previews.preview(font('A'), true);
    const b = previews.preview(font('B'), true);
    const bInView = previews.preview(font('B'), false);
    const c = previews.preview(font('C'), false);
    c.release();
    unblock();
    await vi.advanceTimersByTimeAsync(0);
    expect(asked()).toEqual(['B']);
    workers[0]!.answer('B', { parsed: true, preview: preview('B') });
    expect(await b.preview).toEqual(preview('B'));
    expect(await bInView.preview).toBe(await b.preview);
    await vi.advanceTimersByTimeAsync(0);
    workers[0]!.answer('A', { parsed: true, preview: preview('A') });
    expect(await a.preview).toEqual(preview('A'));
    // C's only user left before its turn: no work, no failure.
    expect(await c.preview).toBeNull();
    expect(asked()).toEqual(['B', 'A']);
    expect(failed).toEqual([]);
    // Answered from the cache without the worker.
    expect(await previews.preview(font('A'), false).preview).toEqual(preview('A'));
    expect(asked()).toEqual(['B', 'A']);
  });

  it('mark a font failed when its preview fails while someone waits, not after all left', async () => {
    const { previews, workers, failed, asked } = setUp();
    const broken = previews.preview(font('Broken'), false);
    await vi.advanceTimersByTimeAsync(0);
    workers[0]!.answer('Broken', { parsed: false, preview: null });
    expect(await broken.preview).toBeNull();
    expect(failed.map((f) => f.name)).toEqual(['Broken']);
    // A failed font answers null at once, without the worker.
    expect(await previews.preview(font('Broken'), false).preview).toBeNull();
    expect(asked()).toEqual(['Broken']);

    const left = previews.preview(font('Left'), false);
    await vi.advanceTimersByTimeAsync(0);
    left.release();
    workers[0]!.answer('Left', { parsed: true, preview: null });
    expect(await left.preview).toBeNull();
    expect(failed.map((f) => f.name)).toEqual(['Broken']);
  });

  it('end the worker 2 s after its last answer, and after 15 s without one, which fails the font', async () => {
    const { previews, workers, failed } = setUp();
    const first = previews.preview(font('Quick'), false);
    await vi.advanceTimersByTimeAsync(0);
    workers[0]!.answer('Quick', { parsed: true, preview: preview('Quick') });
    await first.preview;
    await vi.advanceTimersByTimeAsync(1999);
    expect(workers[0]!.terminated).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(workers[0]!.terminated).toBe(true);

    const stalled = previews.preview(font('Stall'), false);
    await vi.advanceTimersByTimeAsync(14_999);
    expect(workers).toHaveLength(2);
    expect(workers[1]!.terminated).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(workers[1]!.terminated).toBe(true);
    expect(await stalled.preview).toBeNull();
    expect(failed.map((f) => f.name)).toEqual(['Stall']);
  });
});

describe('the preview cache', () => {
  it('weighs the path texts, drops over-budget background previews, and makes room for those in view', () => {
    const cache = new PreviewCache();
    expect(previewWeight({ name: { d: 'x'.repeat(100), viewBox: '', ratio: 1 }, sample: { d: 'y'.repeat(22), viewBox: '', ratio: 1 } })).toBe(500);
    // Half the budget each (less the overhead): two fit, a third only when in view, pushing out the least recently used.
    const half = preview('', MAX_PREVIEW_BYTES / 4 - 128);
    cache.put('one', half, false);
    cache.put('two', half, false);
    expect(cache.size).toEqual({ entries: 2, bytes: MAX_PREVIEW_BYTES });
    expect(cache.full).toBe(true);
    cache.put('three', half, false);
    expect([cache.has('three'), cache.budgetExhausted]).toEqual([false, true]);
    cache.get('one');
    cache.put('three', half, true);
    expect([cache.has('one'), cache.has('two'), cache.has('three')]).toEqual([true, false, true]);
    // Heavier than the whole budget: never kept.
    cache.put('huge', preview('', MAX_PREVIEW_BYTES / 2), true);
    expect(cache.has('huge')).toBe(false);
  });

  it('keeps at most 2048 entries', () => {
    const cache = new PreviewCache();
    for (let i = 0; i < MAX_PREVIEW_ENTRIES; i++) cache.put(`k${i}`, preview(''), false);
    cache.put('late', preview(''), false);
    expect([cache.has('late'), cache.budgetExhausted]).toEqual([false, true]);
    cache.put('late', preview(''), true);
    expect([cache.has('late'), cache.has('k0'), cache.size.entries]).toEqual([true, false, MAX_PREVIEW_ENTRIES]);
  });
});

describe('the preview prefetch', () => {
  const fonts = Array.from({ length: 20 }, (_, i) => font(`F${i}`));

  it('previews eight uncached fonts per idle time, one at a time, to the end of the list', async () => {
    const { previews, asked, workers } = setUp((name) => ({ parsed: true, preview: preview(name) }));
    await previews.preview(fonts[1]!, false).preview;
    const stop = previews.prefetch(fonts);
    await vi.advanceTimersByTimeAsync(1);
    // F1 was cached already: the first batch is F0 and F2..F8.
    expect(asked()).toEqual(['F1', 'F0', ...fonts.slice(2, 9).map((f) => f.fullName)]);
    await vi.advanceTimersByTimeAsync(1);
    expect(asked()).toHaveLength(17);
    await vi.advanceTimersByTimeAsync(1);
    expect(asked()).toHaveLength(20);
    expect(vi.getTimerCount()).toBe(1); // only the worker's idle end is left
    expect(workers).toHaveLength(1);
    stop();
  });

  it('waits while the page is hidden, and stops when stopped or the budget is spent', async () => {
    const { previews, asked } = setUp((name) => ({ parsed: true, preview: preview(name) }));
    hidden = true;
    const stop = previews.prefetch(fonts);
    await vi.advanceTimersByTimeAsync(3000);
    expect(asked()).toEqual([]);
    hidden = false;
    let waited = 0;
    while (asked().length === 0 && waited < 2000) waited += await vi.advanceTimersByTimeAsync(1).then(() => 1);
    expect(waited).toBeLessThanOrEqual(1002);
    expect(asked()).toHaveLength(8);
    stop();
    await vi.advanceTimersByTimeAsync(10);
    expect(asked()).toHaveLength(8);

    previews.cache.budgetExhausted = true;
    previews.prefetch(fonts);
    await vi.advanceTimersByTimeAsync(10);
    expect(asked()).toHaveLength(8);
  });
});
