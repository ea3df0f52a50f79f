import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Path } from '../../document/model';
import { projectWith, rectPath, square } from '../../document/testing/fixtures';
import { answerContour, MISSING_SOURCE, type ContourReply, type ContourRequest } from './contourProtocol';
import { createContourSession, FINAL_DELAY_MS, PREVIEW_DELAY_MS } from './contourSession';
import { createContourTool } from './contourTool';

/** Fake workers: every started port, its posts, and a way to answer them. */
function fakeWorkers() {
  const ports: { posts: ContourRequest[]; terminated: boolean; reply: (r: ContourReply) => void; fail: (e: Error) => void }[] = [];
  const start = (reply: (r: ContourReply) => void, fail: (e: Error) => void) => {
    const port = { posts: [] as ContourRequest[], terminated: false, reply, fail };
    ports.push(port);
    return { post: (r: ContourRequest) => void port.posts.push(r), terminate: () => void (port.terminated = true) };
  };
  const last = (quality: string) => ports.filter((p) => p.posts.at(-1)?.quality === quality).at(-1)!;
  return { ports, start, last };
}

const outline: Path = rectPath(-4, -4, 18, 18);
const ok = (r: ContourRequest, path: Path | null = outline): ContourReply => ({ id: r.id, sourceKey: r.sourceKey, ok: true, path });
const failed = (r: ContourRequest): ContourReply => ({ id: r.id, sourceKey: r.sourceKey, ok: false });
const source = { objects: [square('a', 0, 0)] };

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('contour session', () => {
  it('previews at once, sends the final 150 ms after the preview, and is ready with its path', () => {
    const w = fakeWorkers();
    const s = createContourSession(w.start);
    s.start(source);
    const preview = w.ports[0]!.posts[0]!;
    expect([preview.quality, preview.paths?.length, s.get().status]).toEqual(['preview', 1, 'pending']);
    w.ports[0]!.reply(ok(preview));
    expect([s.get().path, s.get().status]).toEqual([outline, 'pending']);
    vi.advanceTimersByTime(FINAL_DELAY_MS);
    const final = w.last('final').posts[0]!;
    expect(final.quality).toBe('final');
    w.last('final').reply(ok(final));
    expect(s.get().status).toBe('ready');
    // A new distance sends numbers only: the worker keeps the source.
    s.setDistance(6);
    vi.advanceTimersByTime(PREVIEW_DELAY_MS);
    expect(w.ports[0]!.posts[1]).toMatchObject({ distance: 6, id: preview.id + 1 });
    expect(w.ports[0]!.posts[1]!.paths).toBeUndefined();
  });

  it('drops the final answer of an older id when the distance changed meanwhile', () => {
    const w = fakeWorkers();
    const s = createContourSession(w.start);
    s.start(source);
    w.ports[0]!.reply(ok(w.ports[0]!.posts[0]!));
    vi.advanceTimersByTime(FINAL_DELAY_MS);
    const finalPort = w.last('final');
    const oldFinal = finalPort.posts[0]!;
    s.setDistance(8);
    expect(finalPort.terminated).toBe(true);
    finalPort.reply(ok(oldFinal, null));
    expect(s.get().status).toBe('pending');
    expect(s.get().path).toBe(outline);
  });

  it('restarts a channel whose older request failed and resends its pending request; a current failure fails the session', () => {
    const w = fakeWorkers();
    const s = createContourSession(w.start);
    s.start(source);
    const first = w.ports[0]!.posts[0]!;
    s.setSmoothing(8);
    vi.advanceTimersByTime(PREVIEW_DELAY_MS); // waits behind the running request
    w.ports[0]!.reply(failed(first));
    expect(w.ports[0]!.terminated).toBe(true);
    const resent = w.ports[1]!.posts[0]!;
    expect([resent.smoothing, resent.paths?.length]).toEqual([8, 1]);
    w.ports[1]!.reply(failed(resent));
    expect(s.get().status).toBe('failed');
    expect(w.ports.every((p) => p.terminated)).toBe(true);
    s.retry();
    expect(s.get().status).toBe('pending');
    expect(w.ports[2]!.posts[0]!.paths?.length).toBe(1);
  });

  it('is empty without source paths, and fails when no worker can start', async () => {
    const w = fakeWorkers();
    const s = createContourSession(w.start);
    s.start({ objects: [] });
    expect(s.get().status).toBe('empty');
    expect(w.ports).toHaveLength(0);
    const broken = createContourSession(() => {
      throw new Error('no workers here');
    });
    broken.start(source);
    await vi.advanceTimersByTimeAsync(0);
    expect(broken.get().status).toBe('failed');
  });
});

describe('contour worker protocol', () => {
  it('keeps the source between requests and refuses a request for a source it does not have', () => {
    const cache = { sourceKey: null, path: null };
    const compute = vi.fn((p: Path) => p);
    const ask = (r: Partial<ContourRequest>) => answerContour(cache, { id: 1, sourceKey: 'k', distance: 4, smoothing: 4, quality: 'preview', ...r }, compute);
    expect(ask({})).toEqual({ id: 1, sourceKey: 'k', ok: false, error: MISSING_SOURCE });
    expect(ask({ paths: [outline, outline] })).toMatchObject({ ok: true, path: { subpaths: [outline.subpaths[0], outline.subpaths[0]] } });
    expect(ask({ id: 2 })).toMatchObject({ id: 2, ok: true });
    expect(ask({ sourceKey: 'other' })).toMatchObject({ ok: false });
    compute.mockImplementation(() => {
      throw new Error('region.unionFailed');
    });
    expect(ask({ id: 3 })).toEqual({ id: 3, sourceKey: 'k', ok: false, error: 'region.unionFailed' });
  });
});

describe('contour apply', () => {
  function setup() {
    const w = fakeWorkers();
    const project = projectWith([square('a', 0, 0)]);
    let state = { project, selection: ['a'], activeTabId: 't1' } as any;
    const listeners = new Set<(s: unknown) => void>();
    const store = {
      get: () => state,
      subscribe: (fn: (s: unknown) => void) => (listeners.add(fn), fn(state), () => void listeners.delete(fn)),
      applyObjectEdits: vi.fn(),
      change(next: object) {
        state = { ...state, ...next };
        listeners.forEach((fn) => fn(state));
      },
    };
    const notes: string[] = [];
    const tool = createContourTool(
      createContourSession(w.start),
      store as any,
      () => ({ mode: 'applique' }) as any,
      (kind, text) => notes.push(`${kind}:${text}`),
    );
    const ready = () => {
      tool.start();
      const p = w.last('preview');
      p.reply(ok(p.posts.at(-1)!));
      vi.advanceTimersByTime(FINAL_DELAY_MS);
      const f = w.last('final');
      f.reply(ok(f.posts.at(-1)!));
    };
    return { w, store, tool, notes, ready };
  }

  it('adds the patch at the bottom in one edit and ends the session', () => {
    const { store, tool, notes, ready } = setup();
    ready();
    expect(tool.apply()).toBe(true);
    expect(store.applyObjectEdits).toHaveBeenCalledTimes(1);
    const edits = store.applyObjectEdits.mock.calls[0]![0];
    expect([edits.addAtBottom, edits.add[0].params.mode, edits.add[0].path]).toEqual([true, 'applique', outline]);
    expect(notes).toEqual(['ok:Appliqué contour created.']);
    expect(tool.session.get().active).toBe(false);
  });

  it('re-requests instead of applying when the selection changed, and ends with its tab', () => {
    const { w, store, tool, ready } = setup();
    ready();
    store.change({ project: projectWith([square('a', 0, 0), square('b', 20, 0)]), selection: ['a', 'b'] });
    expect(tool.session.get().status).toBe('pending');
    expect(tool.apply()).toBe(false);
    vi.advanceTimersByTime(PREVIEW_DELAY_MS);
    expect(w.last('preview').posts.at(-1)!.paths).toHaveLength(2);
    store.change({ activeTabId: 't2' });
    expect(tool.session.get().active).toBe(false);
    expect(store.applyObjectEdits).not.toHaveBeenCalled();
  });
});
