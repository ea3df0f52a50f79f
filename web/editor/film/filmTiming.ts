// The film's clock: the frame size of each format, and the fixed-rate
// schedule that turns a plan into frames: 30 a second, the stitches
// advancing linearly in sewing order over the chosen length, and at every
// machine stop the picture just after the stop held for the stop's pause.
//
//   const frames = [...filmFrames(plan.stitches.length, filmStops(plan), 20)];
//   await driveFilm(frames, (frame, k) => encodeAt(frame, k), onProgress, signal);
import type { FilmStop } from './filmPlan';
import type { Extent, HoopSize } from './scene';
import type { FilmFormat } from './stageState';

export const FILM_FPS = 30;
export const FRAME_US = 1_000_000 / FILM_FPS;
const LONG_SIDE = 1080;

const FIXED_SIZES: Partial<Record<FilmFormat, readonly [number, number]>> = {
  '1:1': [1080, 1080],
  '4:5': [1080, 1350],
  '9:16': [1080, 1920],
  '16:9': [1920, 1080],
};

/** Video encoders take even sides only. */
const even = (v: number) => Math.max(2, 2 * Math.round(v / 2));

/** The longer side 1080, the other in proportion, both even. */
function proportional(w: number, h: number): { width: number; height: number } {
  const [long, short] = w >= h ? [w, h] : [h, w];
  const other = even((LONG_SIDE * Math.max(1, short)) / Math.max(1, long));
  return w >= h ? { width: LONG_SIDE, height: other } : { width: other, height: LONG_SIDE };
}

/** The frame size of a format: fixed, or from the design extent ("motif") or the hoop ("hoop"). */
export function frameSize(format: FilmFormat, extent: Extent, hoop: HoopSize): { width: number; height: number } {
  const fixed = FIXED_SIZES[format];
  if (fixed) return { width: fixed[0], height: fixed[1] };
  if (format === 'hoop') return proportional(hoop.widthMm, hoop.heightMm);
  return proportional(extent.maxX - extent.minX, extent.maxY - extent.minY);
}

export interface FilmFrame {
  /** The commands drawn. */
  readonly index: number;
  /** The same picture as the frame before, held at a stop. */
  readonly held: boolean;
}

/** The frames a stop is held for: its pause at 30 frames a second, at least one. */
export const heldFrames = (pauseMs: number) => Math.max(1, Math.round((pauseMs * FILM_FPS) / 1000));

/**
 * The film's frames: index 0, then for r = 1..F (F = durationS x 30) the
 * index floor(n r / F), and before it, for every stop passed on the way,
 * the index just after the stop, held for the stop's pause.
 */
export function* filmFrames(n: number, stops: readonly FilmStop[], durationS: number): Generator<FilmFrame> {
  const frames = Math.max(1, Math.round(durationS * FILM_FPS));
  let shown = -1;
  const frame = (index: number): FilmFrame => {
    const held = index === shown;
    shown = index;
    return { index, held };
  };
  let last = 0;
  let nextStop = 0;
  yield frame(0);
  for (let r = 1; r <= frames; r++) {
    const target = Math.floor((n * r) / frames);
    while (nextStop < stops.length && stops[nextStop]!.index < target) {
      const stop = stops[nextStop++]!;
      if (stop.index < last) continue;
      last = stop.index + 1;
      for (let k = heldFrames(stop.pauseMs); k > 0; k--) yield frame(last);
    }
    yield frame(target);
    last = target;
  }
}

/** The number of frames of a film, the held ones included. */
export const filmFrameCount = (n: number, stops: readonly FilmStop[], durationS: number) => {
  let count = 0;
  for (const _ of filmFrames(n, stops, durationS)) count++;
  return count;
};

/**
 * Runs the frames in order through `emit` (frame and its number), reporting
 * the share done; answers true at the end, false once `signal` aborts.
 */
export async function driveFilm(
  frames: Iterable<FilmFrame>,
  total: number,
  emit: (frame: FilmFrame, k: number) => Promise<void> | void,
  progress: (fraction: number) => void,
  signal: AbortSignal,
): Promise<boolean> {
  let k = 0;
  for (const frame of frames) {
    if (signal.aborted) return false;
    await emit(frame, k++);
    progress(Math.min(1, k / Math.max(1, total)));
  }
  return !signal.aborted;
}
