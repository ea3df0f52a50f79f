// The stitch-out film recorder: paints the film's frames on the fixed-rate
// schedule, encodes each with the platform's video encoder (H.264, else VP9,
// else VP8), muxes them into MP4 or WebM and hands the file to a sink. Where
// the platform offers none of them, the desktop's native side encodes the
// frames instead.
// The muxer's start, every wait for the encoder to take a frame, every
// encoder flush and every sink call has 15 s; a held frame at a stop is
// encoded again without painting.
//
//   const film = await recordFilm(input, (p) => showProgress(p), signal);   // null when aborted
//   const still = await paintFilmStill(input, index);                       // a PNG
import type { StreamTargetChunk } from 'mediabunny';
import type { StitchPlan } from '../../engine/plan';
import { isIPad } from '../../platform/platform';
import { planProvider } from '../../stores/compute/planProvider';
import { measureFrame } from '../render/frameProfile';
import { isWebGl2Available, StitchRenderer } from '../render/stitchRenderer';
import { filmStops, type AppliquePiece, type FilmInstances } from './filmPlan';
import { FilmError, memorySink, nativeSink, type FilmResult, type FilmSink } from './filmSinks';
import { driveFilm, filmFrameCount, filmFrames, frameSize, FRAME_US, FILM_FPS, type FilmFrame } from './filmTiming';
import { FramePainter, type Scene } from './framePainter';
import { GlFilmFrame } from './glFrame';
import { beginNativeFilm, nativeFilmOffered } from './nativeFilm';
import { designExtent, fitView, type BaseStyle, type FilmView, type HoopSize, type SceneBase } from './scene';
import type { FilmFormat, StageStateValue } from './stageState';
import { documentCanvas, LineStamp, type CanvasFactory } from './stitchLayers';

export const VIDEO_BITRATE = 8_000_000;
export const STEP_TIMEOUT_MS = 15_000;
export const DISCARD_TIMEOUT_MS = 5_000;
export const MAX_SLICE_BYTES = 8 * 1024 * 1024;
const MUX_CHUNK_BYTES = 2 * 1024 * 1024;
const KEY_FRAME_EVERY = 2 * FILM_FPS;
const MAX_QUEUED_FRAMES = 4;

export interface FilmCodec {
  /** The encoder's codec string. */
  readonly codec: string;
  /** The muxer's name for it. */
  readonly mux: 'avc' | 'vp9' | 'vp8';
  readonly ext: 'mp4' | 'webm';
  readonly mime: 'video/mp4' | 'video/webm';
}

/** In order of preference: H.264 in MP4 (constrained baseline, the fastest to encode, then main profile), then VP9, then VP8 in WebM. */
export const FILM_CODECS: readonly FilmCodec[] = [
  { codec: 'avc1.42e028', mux: 'avc', ext: 'mp4', mime: 'video/mp4' },
  { codec: 'avc1.4d0028', mux: 'avc', ext: 'mp4', mime: 'video/mp4' },
  { codec: 'vp09.00.40.08', mux: 'vp9', ext: 'webm', mime: 'video/webm' },
  { codec: 'vp8', mux: 'vp8', ext: 'webm', mime: 'video/webm' },
];

const encoderConfig = (c: FilmCodec, width: number, height: number): VideoEncoderConfig => ({
  codec: c.codec,
  width,
  height,
  bitrate: VIDEO_BITRATE,
  framerate: FILM_FPS,
  // The platform's H.264 encoder is four times as fast this way, at the same bit rate.
  latencyMode: 'realtime',
  ...(c.mux === 'avc' && { avc: { format: 'avc' } }),
});

/** How long the platform may take to say whether it encodes a codec; past it the codec counts as not offered. */
export const CODEC_QUERY_TIMEOUT_MS = 5_000;

/** The first codec the platform encodes at that size, or null (also without an encoder at all). */
export async function chooseCodec(width: number, height: number, codecs: readonly FilmCodec[] = FILM_CODECS): Promise<FilmCodec | null> {
  if (typeof VideoEncoder === 'undefined' || typeof VideoFrame === 'undefined') return null;
  // WebKitGTK's encoder runs on the platform's media framework, which a media
  // element's type query starts; an encoder asked first ends the web process.
  globalThis.document?.createElement('video').canPlayType('video/mp4');
  for (const c of codecs) {
    try {
      const answer = await withTimeout(VideoEncoder.isConfigSupported(encoderConfig(c, width, height)), CODEC_QUERY_TIMEOUT_MS);
      if (answer.supported) return c;
    } catch {
      // A codec string the platform does not know, or a query left unanswered: the next one.
    }
  }
  return null;
}

/** The promise, or `code` once `ms` pass first. */
export function withTimeout<T>(promise: Promise<T>, ms: number, code = 'recorder-timeout'): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<never>((_, reject) => (timer = setTimeout(() => reject(new FilmError(code)), ms)));
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

/** Resolves once `signal` aborts; never when it does not. */
const untilAborted = (signal: AbortSignal) =>
  new Promise<void>((resolve) => (signal.aborted ? resolve() : signal.addEventListener('abort', () => resolve(), { once: true })));

const idle = () => new Promise((resolve) => setTimeout(resolve, 1));

/** Polls until `ready` (true), or until `signal` aborts (false); fails with "recorder-timeout" once `ms` pass first. */
async function waitFor(ready: () => boolean, ms: number, signal: AbortSignal): Promise<boolean> {
  const deadline = Date.now() + ms;
  while (!ready()) {
    if (signal.aborted) return false;
    if (Date.now() >= deadline) throw new FilmError('recorder-timeout');
    await idle();
  }
  return true;
}

/**
 * The muxer's output as sink calls: a write at the end is the next numbered
 * piece (copied, at most 8 MiB, 15 s to store); a write over bytes already
 * handed on patches them where the sink can. Writes arrive one at a time.
 */
export function sinkWriter(sink: FilmSink, timeoutMs = STEP_TIMEOUT_MS): WritableStream<StreamTargetChunk> {
  let size = 0;
  let sequence = 0;
  return new WritableStream<StreamTargetChunk>({
    async write({ data, position }) {
      if (data.byteLength > MAX_SLICE_BYTES) throw new FilmError('recorder-memory-limit');
      const before = Math.max(0, Math.min(size, position + data.byteLength) - position);
      if (position > size || (before > 0 && !sink.patch)) throw new FilmError('recorder-failed');
      if (before > 0) sink.patch!(position, data.subarray(0, before));
      if (before === data.byteLength) return;
      const rest = data.slice(before);
      await withTimeout(sink.append(rest, sequence++), timeoutMs);
      size += rest.byteLength;
    },
  });
}

/** What the recording drives: encode the frame canvas as frame k (`held`: the same picture as frame k - 1), then flush everything into the sink. */
export interface FrameEncoder {
  encode(k: number, held?: boolean): Promise<void>;
  finish(): Promise<void>;
  cancel(): Promise<void>;
}

/** A film's frame picture as the encoder takes it. */
export interface FramePicture {
  readonly width: number;
  readonly height: number;
  /** The picture as it stands, as a video frame the caller closes. */
  videoFrame(init: { timestamp: number; duration: number }): VideoFrame;
}

/**
 * The platform's video encoder over the frame picture, muxed by mediabunny into the sink. The muxer loads with the
 * first recording, so the page's start does not wait for it.
 */
export async function webCodecsEncoder(
  picture: FramePicture,
  codec: FilmCodec,
  sink: FilmSink,
  signal: AbortSignal,
  timeoutMs = STEP_TIMEOUT_MS,
): Promise<FrameEncoder> {
  const { EncodedPacket, EncodedVideoPacketSource, Mp4OutputFormat, Output, StreamTarget, WebMOutputFormat } = await import('mediabunny');
  // A sink that cannot go back over bytes streams them: MP4 is muxed in fragments, so the film never waits whole in the page.
  const format =
    codec.ext === 'mp4' ? new Mp4OutputFormat({ fastStart: sink.patch ? 'in-memory' : 'fragmented' }) : new WebMOutputFormat({ appendOnly: !sink.patch });
  const output = new Output({ format, target: new StreamTarget(sinkWriter(sink, timeoutMs), { chunked: true, chunkSize: MUX_CHUNK_BYTES }) });
  const source = new EncodedVideoPacketSource(codec.mux);
  output.addVideoTrack(source, { frameRate: FILM_FPS });
  // Once aborted the recording stops at its first frame, so a start still pending is not waited for.
  await withTimeout(Promise.race([output.start(), untilAborted(signal)]), timeoutMs);
  let failure: unknown = null;
  let packets: Promise<void> = Promise.resolve();
  let pending = 0;
  const encoder = new VideoEncoder({
    output: (chunk, meta) => {
      pending++;
      packets = packets
        .then(() => (failure ? undefined : source.add(EncodedPacket.fromEncodedChunk(chunk), meta)))
        .catch((e: unknown) => void (failure ??= e))
        .finally(() => pending--);
    },
    error: (e) => void (failure ??= e),
  });
  encoder.configure(encoderConfig(codec, picture.width, picture.height));
  const check = () => {
    if (failure) throw failure instanceof FilmError ? failure : new FilmError('recorder-failed');
  };
  return {
    async encode(k) {
      check();
      let start = performance.now();
      const frame = picture.videoFrame({ timestamp: Math.round(k * FRAME_US), duration: Math.round(FRAME_US) });
      measureFrame('film: frame read', start);
      start = performance.now();
      try {
        encoder.encode(frame, { keyFrame: k % KEY_FRAME_EVERY === 0 });
      } finally {
        frame.close();
      }
      measureFrame('film: encode call', start);
      start = performance.now();
      const room = () => !!failure || (encoder.encodeQueueSize <= MAX_QUEUED_FRAMES && pending <= MAX_QUEUED_FRAMES);
      // Aborted: the recording stops before the next frame and answers null.
      const taken = await waitFor(room, timeoutMs, signal);
      measureFrame('film: encoder wait', start);
      if (!taken) return;
      check();
    },
    async finish() {
      await withTimeout(encoder.flush(), timeoutMs);
      await withTimeout(packets, timeoutMs);
      check();
      await withTimeout(output.finalize(), timeoutMs);
    },
    async cancel() {
      if (encoder.state !== 'closed') encoder.close();
      await output.cancel().catch(() => undefined);
    },
  };
}

/**
 * Runs one recording: each frame painted (unless it holds the picture before)
 * and encoded, then the encoder finished into the sink and the sink finished.
 * Answers the film, null when aborted; on any outcome but a film the sink is
 * discarded (5 s, failures ignored).
 */
export async function runRecording(run: {
  readonly frames: Iterable<FilmFrame>;
  readonly total: number;
  readonly paint: (index: number) => void;
  readonly encoder: FrameEncoder;
  readonly sink: Pick<FilmSink, 'finish' | 'discard'>;
  readonly progress: (fraction: number) => void;
  readonly signal: AbortSignal;
  readonly timeoutMs?: number;
}): Promise<FilmResult | null> {
  const { encoder, sink, signal } = run;
  let result: FilmResult | null = null;
  try {
    const done = await driveFilm(
      run.frames,
      run.total,
      async (frame, k) => {
        if (!frame.held) {
          const start = performance.now();
          run.paint(frame.index);
          measureFrame('film: paint', start);
        }
        await encoder.encode(k, frame.held);
      },
      run.progress,
      signal,
    );
    if (!done) return null;
    await encoder.finish();
    result = await withTimeout(sink.finish(), run.timeoutMs ?? STEP_TIMEOUT_MS);
    return result;
  } finally {
    if (!result) {
      await encoder.cancel().catch(() => undefined);
      await withTimeout(sink.discard(), DISCARD_TIMEOUT_MS).catch(() => undefined);
    }
  }
}

/** What a film is made of: the plan and its instances, the stage's settings and the view's turn. */
export interface FilmInput {
  readonly plan: StitchPlan;
  readonly instances: FilmInstances;
  readonly pieces: readonly AppliquePiece[];
  readonly hoop: HoopSize;
  readonly settings: Pick<StageStateValue, 'look' | 'bgKind' | 'bgColor' | 'fabric' | 'fabricHex' | 'imageOpacity' | 'showHoop' | 'showJumps'>;
  readonly image: SceneBase['image'];
  readonly rotationQuarters: number;
  readonly format: FilmFormat;
  readonly durationS: number;
  /** The file name without extension. */
  readonly stem: string;
  /** The codecs to try, in order (all of them unless given). */
  readonly codecs?: readonly FilmCodec[];
}

export const FILM_FABRIC_GROW_MM = 200;
export const FILM_HOOP_PX = 2;

/**
 * The film's 2D canvases: off-screen ones where the page has them, kept in
 * memory rather than on the graphics card (`willReadFrequently`). The
 * encoder reads every frame back, several times faster from either.
 */
export const filmCanvasOf: CanvasFactory = (width, height) => {
  const canvas = typeof OffscreenCanvas === 'undefined' ? documentCanvas(width, height) : (new OffscreenCanvas(width, height) as unknown as HTMLCanvasElement);
  // The first context asked for fixes the canvas's kind; later calls answer this one.
  canvas.getContext('2d', { willReadFrequently: true });
  return canvas;
};

/** The frame size of a film. */
const filmSize = (input: FilmInput) => frameSize(input.format, designExtent(input.plan, input.hoop), input.hoop);

/** A film's frame picture with its painter; the picture as RGBA rows top down, and as a PNG. */
export interface FilmPicture extends FramePicture {
  /** Paints the film's frame at stitch index `index`, in the input's look and settings. */
  paintFilmFrame(index: number): void;
  rgba(): Uint8ClampedArray;
  png(): Promise<Blob | null>;
  dispose(): void;
}

export const FILM_STYLE: BaseStyle = { fabricGrowMm: FILM_FABRIC_GROW_MM, hoopWidthPx: FILM_HOOP_PX };

/** The PNG of a 2D canvas, on- or off-screen. */
const pngOf = (canvas: HTMLCanvasElement | OffscreenCanvas): Promise<Blob | null> =>
  'convertToBlob' in canvas ? canvas.convertToBlob({ type: 'image/png' }) : new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));

/** A film's frame size, the view fitted into it with the margin, and the scene it shows. */
export function filmScene(input: FilmInput): { width: number; height: number; view: FilmView; scene: Scene } {
  const extent = designExtent(input.plan, input.hoop);
  const { width, height } = filmSize(input);
  const view = fitView(width, height, extent, input.rotationQuarters, Math.round(0.06 * Math.min(width, height)));
  const scene: Scene = {
    plan: input.plan,
    showJumps: input.settings.showJumps,
    base: { ...input.settings, image: input.image, hoop: input.hoop, extent, pieces: input.pieces },
  };
  return { width, height, view, scene };
}

/** The film's picture: the thread look in WebGL where it works, else the line look on a 2D canvas. */
export function filmPicture(input: FilmInput): FilmPicture {
  const { width, height, view, scene } = filmScene(input);
  return (input.settings.look === 'thread' && threadPicture(width, height, input.instances, scene, view)) || linePicture(width, height, scene, view);
}

/**
 * The thread look drawn and held in WebGL; null where WebGL2 or the renderer
 * fails. What changed is read back for each picture and put onto a 2D copy
 * of the frame, which the encoder reads: the platform's H.264 encoder drops
 * the first frame of each recording that is made from bytes, but not one
 * made from a canvas.
 */
function threadPicture(width: number, height: number, instances: FilmInstances, scene: Scene, view: FilmView): FilmPicture | null {
  if (!isWebGl2Available()) return null;
  let renderer: StitchRenderer | null = null;
  try {
    // The renderer draws into the frame's own framebuffers: its canvas stays at one pixel.
    renderer = new StitchRenderer(documentCanvas(1, 1), planProvider().budget);
    const frame = new GlFilmFrame(renderer, instances, width, height, FILM_STYLE, filmCanvasOf);
    const owned = renderer;
    const copy = filmCanvasOf(width, height);
    const copyCtx = copy.getContext('2d')!;
    const image = new ImageData(new Uint8ClampedArray(frame.pixels.buffer), width, height);
    const update = () => {
      const changed = frame.read();
      if (changed) copyCtx.putImageData(image, 0, 0, changed.x, changed.y, changed.width, changed.height);
    };
    return {
      width,
      height,
      paintFilmFrame: (index) => frame.paint(scene, index, view),
      videoFrame(init) {
        update();
        return new VideoFrame(copy, init);
      },
      rgba: () => (update(), image.data),
      png: () => (update(), pngOf(copy)),
      dispose() {
        frame.dispose();
        owned.dispose();
        Object.assign(copy, { width: 0, height: 0 });
      },
    };
  } catch {
    renderer?.dispose();
    return null;
  }
}

/** The line look on a 2D canvas, which the encoder reads itself. */
function linePicture(width: number, height: number, scene: Scene, view: FilmView): FilmPicture {
  const canvas = filmCanvasOf(width, height);
  const ctx = canvas.getContext('2d')!;
  const layer = new LineStamp(filmCanvasOf);
  const painter = new FramePainter(FILM_STYLE, 1, filmCanvasOf);
  return {
    width,
    height,
    paintFilmFrame: (index) => painter.paint(ctx, scene, index, view, layer),
    videoFrame: (init) => new VideoFrame(canvas, init),
    rgba: () => ctx.getImageData(0, 0, width, height).data,
    png: () => pngOf(canvas),
    dispose() {
      layer.dispose();
      painter.dispose();
      Object.assign(canvas, { width: 0, height: 0 });
    },
  };
}

/** The page's encoder over the frame picture, into the native store on the tablet, else into memory. */
async function pageEncoding(picture: FramePicture, codec: FilmCodec, stem: string, signal: AbortSignal) {
  const filename = `${stem}.${codec.ext}`;
  const sink = isIPad() ? nativeSink(filename, codec.mime) : memorySink(filename, codec.mime);
  const encoder = await webCodecsEncoder(picture, codec, sink, signal).catch(async (e: unknown) => {
    await withTimeout(sink.discard(), DISCARD_TIMEOUT_MS).catch(() => undefined);
    throw e;
  });
  return { encoder, sink };
}

/**
 * The native side's encoder over the frame picture: each frame's pixels
 * sent (a held frame without them), the film's bytes answered at the end
 * and kept in memory as the memory sink keeps them.
 */
async function nativeEncoding(picture: FilmPicture, stem: string) {
  const { width, height } = picture;
  const film = await beginNativeFilm(stem, width, height);
  let bytes: Uint8Array | null = null;
  const encoder: FrameEncoder = {
    encode: (k, held) => withTimeout(film.frame(k, held ? null : picture.rgba()), STEP_TIMEOUT_MS),
    finish: async () => void (bytes = await withTimeout(film.finish(), STEP_TIMEOUT_MS)),
    cancel: async () => undefined,
  };
  const sink = {
    async finish(): Promise<FilmResult> {
      if (!bytes?.byteLength) throw new FilmError('recorder-empty');
      return { filename: film.name, mime: film.mime, bytes };
    },
    discard: () => film.discard(),
  };
  return { encoder, sink };
}

/** Records the film; null when aborted. Fails with a FilmError ("recorder-unavailable" without an encoder). */
export async function recordFilm(input: FilmInput, progress: (fraction: number) => void, signal: AbortSignal): Promise<FilmResult | null> {
  const { width, height } = filmSize(input);
  // Asked before any canvas or renderer is made: without a codec there is nothing to make them for.
  const codec = await chooseCodec(width, height, input.codecs);
  if (!codec && !nativeFilmOffered()) throw new FilmError('recorder-unavailable');
  const film = filmPicture(input);
  try {
    const { encoder, sink } = codec ? await pageEncoding(film, codec, input.stem, signal) : await nativeEncoding(film, input.stem);
    const n = input.plan.stitches.length;
    const stops = filmStops(input.plan);
    return await runRecording({
      frames: filmFrames(n, stops, input.durationS),
      total: filmFrameCount(n, stops, input.durationS),
      paint: film.paintFilmFrame,
      encoder,
      sink,
      progress,
      signal,
    });
  } finally {
    film.dispose();
  }
}

/** One frame of the chosen format at `index` (the whole plan at 0) as a PNG named "<stem>.png". */
export async function paintFilmStill(input: FilmInput, index: number): Promise<FilmResult> {
  const film = filmPicture(input);
  try {
    film.paintFilmFrame(index > 0 ? index : input.plan.stitches.length);
    const blob = await film.png();
    if (!blob) throw new FilmError('recorder-failed');
    return { filename: `${input.stem}.png`, mime: 'image/png', bytes: new Uint8Array(await blob.arrayBuffer()) };
  } finally {
    film.dispose();
  }
}
