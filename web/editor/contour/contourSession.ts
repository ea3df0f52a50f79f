// The appliqué contour session: the live preview of a cut-line contour
// around the selection while the user tunes distance and smoothing.
//
// Two channels, each with a worker of its own, one request at a time: a fast
// "preview" that answers while the user drags, and a "final" one sent 150 ms
// after a preview arrived. Every change raises the request id; a reply counts
// only for the id and source it was asked for (a newer preview may still
// replace an older one), so a slow answer never overwrites a newer state.
//
//   const session = createContourSession(startContourChannel);
//   session.start(source);              // preview at once
//   session.setDistance(6);             // a new preview 100 ms later
//   session.subscribe((s) => draw(s.path));
import { writable, type Readable } from 'svelte/store';
import type { DesignObject, Path } from '../../document/model';
import { objectIdentity } from '../../engine/objectIdentity';
import type { ContourReply, ContourRequest, ContourQuality } from './contourProtocol';

export type ContourStatus = 'idle' | 'pending' | 'ready' | 'empty' | 'failed';

export interface ContourState {
  readonly active: boolean;
  readonly sessionId: number;
  readonly distance: number;
  readonly smoothing: number;
  readonly path: Path | null;
  readonly status: ContourStatus;
}

export const CONTOUR_DISTANCE = { min: 0.5, max: 30, step: 0.1, initial: 4 } as const;
export const CONTOUR_SMOOTHING = { min: 0, max: 10, step: 1, initial: 4 } as const;
export const PREVIEW_DELAY_MS = 100;
export const FINAL_DELAY_MS = 150;

/** A worker as the session drives it. */
export interface ContourPort {
  post(request: ContourRequest): void;
  terminate(): void;
}

/** Starts a worker whose replies and failures go to the callbacks; may throw when no worker can start. */
export type StartContourPort = (onReply: (reply: ContourReply) => void, onFailure: (error: Error) => void) => ContourPort;

/** The selection the contour goes around. */
export interface ContourSource {
  readonly objects: readonly DesignObject[];
}

/** The key of a selection: which objects, which path records, which modes. */
export const contourSourceKey = (objects: readonly DesignObject[]) => JSON.stringify(objects.map((o) => [o.id, objectIdentity(o.path), o.params.mode]));

const sourcePaths = (objects: readonly DesignObject[]) => objects.filter((o) => o.path.subpaths.length > 0).map((o) => o.path);

/** One worker and the request it is working on. */
class Channel {
  private port: ContourPort | null = null;
  private workerKey: string | null = null;
  private running: ContourRequest | null = null;
  private waiting: ContourRequest | null = null;

  constructor(
    readonly quality: ContourQuality,
    private readonly start: StartContourPort,
    private readonly onReply: (channel: Channel, reply: ContourReply) => void,
    private readonly onFailure: (error: Error) => void,
  ) {}

  send(request: ContourRequest): void {
    if (this.running) this.waiting = request;
    else this.dispatch(request);
  }

  /** Ends the worker and forgets its requests; the next request starts a new one. */
  cancel(): void {
    this.port?.terminate();
    this.port = null;
    this.workerKey = null;
    this.running = null;
    this.waiting = null;
  }

  /** A new worker for the pending request. */
  restart(): void {
    const pending = this.waiting ?? this.running;
    this.cancel();
    if (pending) this.dispatch(pending);
  }

  private dispatch(request: ContourRequest): void {
    if (!this.port) {
      const port = this.start(
        (reply) => {
          if (this.port === port) this.received(reply);
        },
        (error) => {
          if (this.port === port) this.onFailure(error);
        },
      );
      this.port = port;
      this.workerKey = null;
    }
    const { paths, ...numbers } = request;
    // The worker keeps the paths of its last source: send them only for a new one.
    this.port.post(this.workerKey === request.sourceKey ? numbers : { ...numbers, paths });
    this.workerKey = request.sourceKey;
    this.running = request;
  }

  private received(reply: ContourReply): void {
    this.running = null;
    const next = this.waiting;
    this.waiting = null;
    if (next) this.dispatch(next);
    this.onReply(this, reply);
  }
}

const initialState: ContourState = {
  active: false,
  sessionId: 0,
  distance: CONTOUR_DISTANCE.initial,
  smoothing: CONTOUR_SMOOTHING.initial,
  path: null,
  status: 'idle',
};

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export interface ContourSession extends Readable<ContourState> {
  get(): ContourState;
  start(source: ContourSource): void;
  setDistance(mm: number): void;
  setSmoothing(level: number): void;
  setSource(source: ContourSource): void;
  /** Restarts the previews after a failure. */
  retry(): void;
  /** The current source's key: apply checks it against the selection's. */
  sourceKey(): string;
  end(): void;
}

export function createContourSession(startPort: StartContourPort): ContourSession {
  const store = writable<ContourState>(initialState);
  let state = initialState;
  let requestId = 0;
  let key = '';
  let paths: readonly Path[] = [];
  let shownPreviewId = 0;
  let previewTimer: ReturnType<typeof setTimeout> | null = null;
  let finalTimer: ReturnType<typeof setTimeout> | null = null;

  const set = (patch: Partial<ContourState>) => store.set((state = { ...state, ...patch }));
  const clearTimers = () => {
    if (previewTimer !== null) clearTimeout(previewTimer);
    if (finalTimer !== null) clearTimeout(finalTimer);
    previewTimer = finalTimer = null;
  };
  const request = (quality: ContourQuality): ContourRequest => ({
    id: requestId,
    sourceKey: key,
    distance: state.distance,
    smoothing: state.smoothing,
    quality,
    paths,
  });

  const fail = () => {
    clearTimers();
    preview.cancel();
    final.cancel();
    set({ status: 'failed' });
  };

  const onReply = (channel: Channel, reply: ContourReply) => {
    if (!state.active) return;
    const current = reply.id === requestId && reply.sourceKey === key;
    if (!reply.ok) {
      if (current) fail();
      else channel.restart();
      return;
    }
    if (channel.quality === 'final') {
      if (current) set({ path: reply.path, status: reply.path ? 'ready' : 'empty' });
      return;
    }
    if (reply.sourceKey !== key || reply.id < shownPreviewId) return;
    shownPreviewId = reply.id;
    set({ path: reply.path });
    if (current) {
      if (finalTimer !== null) clearTimeout(finalTimer);
      finalTimer = setTimeout(() => {
        finalTimer = null;
        final.send(request('final'));
      }, FINAL_DELAY_MS);
    }
  };

  const safely =
    (start: StartContourPort): StartContourPort =>
    (reply, failure) => {
      try {
        return start(reply, failure);
      } catch (error) {
        // A worker that cannot start fails the session as a crashed one would.
        queueMicrotask(() => failure(error instanceof Error ? error : new Error(String(error))));
        return { post: () => undefined, terminate: () => undefined };
      }
    };
  const preview = new Channel('preview', safely(startPort), onReply, () => state.active && fail());
  const final = new Channel('final', safely(startPort), onReply, () => state.active && fail());

  /** A new request id for changed inputs; the preview goes out after `delay`. */
  const changed = (sourceChanged: boolean, delay: number) => {
    requestId += 1;
    clearTimers();
    final.cancel();
    if (paths.length === 0) {
      preview.cancel();
      set({ status: 'empty', path: null });
      return;
    }
    set({ status: 'pending', ...(sourceChanged && { path: null }) });
    const send = () => {
      previewTimer = null;
      preview.send(request('preview'));
    };
    if (delay === 0) send();
    else previewTimer = setTimeout(send, delay);
  };

  const useSource = (source: ContourSource): boolean => {
    const next = contourSourceKey(source.objects);
    if (next === key) return false;
    key = next;
    paths = sourcePaths(source.objects);
    return true;
  };

  return {
    subscribe: store.subscribe,
    get: () => state,
    start(source) {
      key = '';
      useSource(source);
      shownPreviewId = 0;
      set({ active: true, sessionId: state.sessionId + 1, path: null, status: 'pending' });
      changed(true, 0);
    },
    setDistance(mm) {
      const distance = clamp(mm, CONTOUR_DISTANCE.min, CONTOUR_DISTANCE.max);
      if (!state.active || distance === state.distance) return;
      set({ distance });
      changed(false, PREVIEW_DELAY_MS);
    },
    setSmoothing(level) {
      const smoothing = clamp(Math.round(level), CONTOUR_SMOOTHING.min, CONTOUR_SMOOTHING.max);
      if (!state.active || smoothing === state.smoothing) return;
      set({ smoothing });
      changed(false, PREVIEW_DELAY_MS);
    },
    setSource(source) {
      if (state.active && useSource(source)) changed(true, PREVIEW_DELAY_MS);
    },
    retry() {
      if (!state.active) return;
      changed(false, 0);
    },
    sourceKey: () => key,
    end() {
      clearTimers();
      preview.cancel();
      final.cancel();
      requestId += 1;
      key = '';
      paths = [];
      set({ active: false, path: null, status: 'idle' });
    },
  };
}
