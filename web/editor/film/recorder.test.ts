import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Stitch, StopHint } from '../../engine/plan';
import { filmStops } from './filmPlan';
import { filmErrorKey, saveFilmResult } from './filmSave';
import { RawRequest, type invoke } from '../../platform/ipc';
import { FilmError, memorySink, MEMORY_SINK_LIMIT, nativeSink, type FilmSink } from './filmSinks';
import { filmFrameCount, filmFrames, FILM_FPS, frameSize, type FilmFrame } from './filmTiming';
import { FramePainter } from './framePainter';
import {
  chooseCodec,
  CODEC_QUERY_TIMEOUT_MS,
  FILM_CODECS,
  paintFilmStill,
  recordFilm,
  runRecording,
  sinkWriter,
  STEP_TIMEOUT_MS,
  webCodecsEncoder,
  type FilmInput,
  type FrameEncoder,
} from './recorder';
import { designExtent, fitView } from './scene';
import { fakeCanvas, fakeDocument } from './testing/fakeCanvas';
import { planOf } from './testing/plans';

const MiB = 1024 * 1024;

/** A frame picture for an encoder whose frames are never looked at. */
const blankPicture = {
  width: 64,
  height: 64,
  videoFrame: (init: { timestamp: number; duration: number }) =>
    new VideoFrame(new Uint8Array(64 * 64 * 4), { format: 'RGBA', codedWidth: 64, codedHeight: 64, ...init }),
};

/** The platform's encoder as the recorder sees it: its queue, the frames it took before, where its chunks go. */
interface StubEncoder {
  encodeQueueSize: number;
  encoded: number;
  readonly output: (chunk: unknown, meta?: object) => void;
}
/** Stands in for the platform's WebCodecs: a frame keeps its timing, and the encoder answers each frame as `answer` does. */
function stubWebCodecs(answer: (encoder: StubEncoder, frame: { init: { timestamp: number; duration: number } }, options: { keyFrame: boolean }) => void) {
  vi.stubGlobal(
    'VideoFrame',
    class {
      constructor(
        _source: unknown,
        readonly init: { timestamp: number; duration: number },
      ) {}
      close() {}
    },
  );
  vi.stubGlobal(
    'VideoEncoder',
    class implements StubEncoder {
      state = 'configured';
      encodeQueueSize = 0;
      encoded = 0;
      readonly output: StubEncoder['output'];
      constructor(init: { output: StubEncoder['output'] }) {
        this.output = init.output;
      }
      configure() {}
      encode(frame: { init: { timestamp: number; duration: number } }, options: { keyFrame: boolean }) {
        answer(this, frame, options);
        this.encoded++;
      }
      async flush() {}
      close() {
        this.state = 'closed';
      }
    },
  );
}

/** 9,000 commands with a placement stop after 3,000 and a trim stop after 6,000. */
function fabricPlan() {
  const cmds: Stitch['cmd'][] = Array.from({ length: 9000 }, (_, k) => (k === 3000 || k === 6000 ? 'stop' : 'stitch'));
  const hints: StopHint[] = [
    { stitchIndex: 3000, messageKey: 'applique.hint.placeFabric', objectId: 'a' },
    { stitchIndex: 6000, messageKey: 'applique.hint.trimFabric', objectId: 'a' },
  ];
  return planOf(cmds, hints);
}

/** An encoder that encodes nothing, and a sink that records what became of it. */
function fakes() {
  const encoder: FrameEncoder & { frames: number[]; cancelled: boolean } = {
    frames: [],
    cancelled: false,
    async encode(k) {
      this.frames.push(k);
    },
    async finish() {},
    async cancel() {
      this.cancelled = true;
    },
  };
  const inner = memorySink('rose-film.mp4', 'video/mp4');
  const sink: FilmSink & { discarded: boolean } = {
    discarded: false,
    append: inner.append,
    finish: inner.finish,
    async discard() {
      sink.discarded = true;
      await inner.discard();
    },
  };
  return { encoder, sink };
}

describe('the film schedule', () => {
  it('shows 9,000 stitches in 20 s and holds each fabric stop 1.2 s: about 22.4 s', () => {
    const plan = fabricPlan();
    const stops = filmStops(plan);
    const frames = [...filmFrames(plan.stitches.length, stops, 20)];
    expect(frames).toHaveLength(filmFrameCount(plan.stitches.length, stops, 20));
    expect(frames.length / FILM_FPS).toBeCloseTo(22.43, 2);
    for (const stop of stops) expect(frames.filter((f) => f.index === stop.index + 1)).toHaveLength(36);
    expect(frames.filter((f) => f.held).length).toBe(70);
    // The position never goes back and ends with the whole plan.
    expect(frames.every((f, k) => k === 0 || f.index >= frames[k - 1]!.index)).toBe(true);
    expect(frames.at(-1)!.index).toBe(9000);
  });

  it('records a design 100 x 50 mm at 1080 x 540 and fits it turned by a quarter into the swapped area', () => {
    const extent = { minX: -50, minY: -25, maxX: 50, maxY: 25 };
    const hoop = { widthMm: 130, heightMm: 181 };
    expect(frameSize('motif', extent, hoop)).toEqual({ width: 1080, height: 540 });
    expect(frameSize('motif', { ...extent, maxY: -25 + 100 / 3 }, hoop)).toEqual({ width: 1080, height: 360 });
    expect(frameSize('hoop', extent, hoop)).toEqual({ width: 776, height: 1080 });
    expect(frameSize('9:16', extent, hoop)).toEqual({ width: 1080, height: 1920 });

    const margin = Math.round(0.06 * 540);
    const turned = fitView(1080, 540, extent, 1, margin);
    expect([turned.contentWidth, turned.contentHeight]).toEqual([540, 1080]);
    expect(turned.scale).toBeCloseTo((540 - 2 * margin) / 100);
    // The design's right end lands at the top of the frame, centred across.
    const [m, p] = [turned.matrix, { x: 50, y: 0 }];
    expect(m[0] * p.x + m[2] * p.y + m[4]).toBeCloseTo(540);
    expect(m[1] * p.x + m[3] * p.y + m[5]).toBeCloseTo(margin);
    expect(designExtent(null, hoop)).toEqual({ minX: -65, minY: -90.5, maxX: 65, maxY: 90.5 });
  });
});

describe('a recording', () => {
  it('paints each new picture once, encodes every frame and joins the pieces', async () => {
    const { encoder, sink } = fakes();
    const painted: number[] = [];
    const frames: FilmFrame[] = [
      { index: 0, held: false },
      { index: 3, held: false },
      { index: 3, held: true },
      { index: 5, held: false },
    ];
    encoder.finish = async () => {
      await sink.append(new Uint8Array([0, 0, 0, 8]), 0);
      await sink.append(new Uint8Array([102, 116, 121, 112]), 1);
    };
    const progress = vi.fn();
    const film = await runRecording({ frames, total: 4, paint: (i) => painted.push(i), encoder, sink, progress, signal: new AbortController().signal });
    expect(painted).toEqual([0, 3, 5]);
    expect(encoder.frames).toEqual([0, 1, 2, 3]);
    expect(progress).toHaveBeenLastCalledWith(1);
    expect(film).toEqual({ filename: 'rose-film.mp4', mime: 'video/mp4', bytes: new Uint8Array([0, 0, 0, 8, 102, 116, 121, 112]) });
    expect(sink.discarded).toBe(false);
  });

  it('answers null when aborted during a stop pause, and saves nothing', async () => {
    const plan = fabricPlan();
    const stops = filmStops(plan);
    const { encoder, sink } = fakes();
    const controller = new AbortController();
    const schedule = [...filmFrames(plan.stitches.length, stops, 20)];
    expect([schedule[219]!.index, schedule[219]!.held]).toEqual([3001, true]);
    const film = await runRecording({
      frames: filmFrames(plan.stitches.length, stops, 20),
      total: filmFrameCount(plan.stitches.length, stops, 20),
      paint: () => undefined,
      encoder: {
        ...encoder,
        async encode(k) {
          encoder.frames.push(k);
        },
      },
      sink,
      progress: () => encoder.frames.length === 220 && controller.abort(),
      signal: controller.signal,
    });
    expect(film).toBeNull();
    expect(encoder.frames.length).toBe(220);
    expect(sink.discarded).toBe(true);
  });

  it('fails a 9 MiB slice with "recorder-memory-limit" and discards the sink', async () => {
    const { encoder, sink } = fakes();
    const writer = sinkWriter(sink).getWriter();
    encoder.finish = async () => {
      await writer.write({ type: 'write', data: new Uint8Array(1024), position: 0 });
      await writer.write({ type: 'write', data: new Uint8Array(9 * MiB), position: 1024 });
    };
    const run = runRecording({
      frames: [{ index: 0, held: false }],
      total: 1,
      paint: () => undefined,
      encoder,
      sink,
      progress: () => undefined,
      signal: new AbortController().signal,
    });
    await expect(run).rejects.toThrow('recorder-memory-limit');
    expect(sink.discarded).toBe(true);
    expect(encoder.cancelled).toBe(true);
  });

  it('patches bytes already written, refuses gaps, and limits the memory sink to 128 MiB', async () => {
    const sink = memorySink('a.webm', 'video/webm');
    const writer = sinkWriter(sink).getWriter();
    await writer.write({ type: 'write', data: new Uint8Array([1, 2, 3, 4]), position: 0 });
    await writer.write({ type: 'write', data: new Uint8Array([9, 9, 5, 6]), position: 2 });
    await expect(writer.write({ type: 'write', data: new Uint8Array([7]), position: 10 })).rejects.toThrow('recorder-failed');
    expect((await sink.finish()).bytes).toEqual(new Uint8Array([1, 2, 9, 9, 5, 6]));

    const full = memorySink('b.mp4', 'video/mp4');
    await full.append(new Uint8Array(MEMORY_SINK_LIMIT - 1), 0);
    await expect(full.append(new Uint8Array(2), 1)).rejects.toThrow('recorder-memory-limit');
    await expect(memorySink('c.mp4', 'video/mp4').finish()).rejects.toThrow('recorder-empty');
  });
});

describe('the native sink', () => {
  it('begins once, streams numbered raw pieces, finishes, and discards only a recording it began', async () => {
    const calls: [string, unknown][] = [];
    const call = (async (command: string, args: object) => {
      calls.push([command, args]);
      return command === 'film_begin' ? 'f1' : command === 'film_finish' ? { id: 'f1', mime: 'video/mp4' } : null;
    }) as typeof invoke;
    await nativeSink('unbegun.mp4', 'video/mp4', call).discard();
    await expect(nativeSink('empty.mp4', 'video/mp4', call).finish()).rejects.toThrow('recorder-empty');
    expect(calls).toEqual([]);

    const sink = nativeSink('rose-film.mp4', 'video/mp4', call);
    const pieces = Array.from({ length: 11 }, (_, k) => new Uint8Array([k]));
    for (const [k, piece] of pieces.entries()) await sink.append(piece, k);
    expect(await sink.finish()).toEqual({ filename: 'rose-film.mp4', mime: 'video/mp4', bytes: new Uint8Array(0), nativeFileId: 'f1' });
    await sink.discard();

    const chunks = calls.filter(([command]) => command === 'film_chunk').map(([, body]) => body as RawRequest);
    expect(chunks.every((body) => body instanceof RawRequest)).toBe(true);
    expect(chunks.map((body) => [body.body, body.headers['x-film-id'], body.headers['x-film-sequence']])).toEqual(
      pieces.map((piece, k) => [piece, 'f1', String(k)]),
    );
    expect(calls.filter(([command]) => command !== 'film_chunk')).toEqual([
      ['film_begin', { name: 'rose-film.mp4' }],
      ['film_finish', { id: 'f1' }],
      ['film_discard', { id: 'f1' }],
    ]);
  });
});

describe('a still', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it('shows the plan up to the position, and the whole plan at position 0', async () => {
    vi.stubGlobal('document', fakeDocument().doc);
    vi.stubGlobal(
      'OffscreenCanvas',
      class {
        constructor(width: number, height: number) {
          return Object.assign(fakeCanvas(width, height), { convertToBlob: async () => new Blob([new Uint8Array([0x89, 0x50])]) });
        }
      },
    );
    const painted = vi.spyOn(FramePainter.prototype, 'paint').mockImplementation(() => undefined);
    const input = {
      plan: fabricPlan(),
      instances: {},
      pieces: [],
      hoop: { widthMm: 100, heightMm: 100 },
      settings: { look: 'line', showJumps: false },
      image: null,
      rotationQuarters: 0,
      format: '1:1',
      durationS: 20,
      stem: 'rose-film',
    } as unknown as FilmInput;
    for (const index of [3000, 0]) expect((await paintFilmStill(input, index)).filename).toBe('rose-film.png');
    expect(painted.mock.calls.map((call) => call[2])).toEqual([3000, 9000]);
  });
});

describe('how the muxer lays out an MP4 for its sink', () => {
  afterEach(() => vi.unstubAllGlobals());
  /** A platform encoder that answers each frame at once with a 64 KiB H.264 chunk (2 MB/s: the muxer hands on 2 MiB at a time). */
  function encodingPlatform() {
    class Chunk {
      readonly byteLength = 64 * 1024;
      constructor(
        readonly type: 'key' | 'delta',
        readonly timestamp: number,
        readonly duration: number,
      ) {}
      copyTo() {}
    }
    vi.stubGlobal('EncodedVideoChunk', Chunk);
    // An AVC configuration record without parameter sets with the first chunk: enough for the muxer.
    const avcConfig = () => ({
      decoderConfig: { codec: 'avc1.42e028', codedWidth: 64, codedHeight: 64, description: new Uint8Array([1, 0x42, 0xe0, 0x28, 0xff, 0xe0, 0]) },
    });
    stubWebCodecs((encoder, frame, options) =>
      encoder.output(new Chunk(options.keyFrame ? 'key' : 'delta', frame.init.timestamp, frame.init.duration), encoder.encoded === 0 ? avcConfig() : undefined),
    );
  }
  const boxes = (bytes: Uint8Array) => {
    const names: string[] = [];
    for (let at = 0; at + 8 <= bytes.byteLength;) {
      names.push(String.fromCharCode(...bytes.subarray(at + 4, at + 8)));
      at += new DataView(bytes.buffer, bytes.byteOffset + at).getUint32(0) || bytes.byteLength;
    }
    return names;
  };

  it('streams fragments to a sink that cannot patch while the film is encoded, and hands one that can the film whole, its index first', async () => {
    encodingPlatform();
    /** Four seconds encoded: whether the sink had pieces by then, and the film's top-level boxes at the end. */
    async function mux(streaming: boolean) {
      const pieces: Uint8Array[] = [];
      const call = (async (command: string, args: RawRequest | object) => {
        if (args instanceof RawRequest) pieces.push(args.body as Uint8Array);
        return command === 'film_begin' ? 'f1' : { id: 'f1', mime: 'video/mp4' };
      }) as typeof invoke;
      const inner = memorySink('a.mp4', 'video/mp4');
      const sink = streaming
        ? nativeSink('a.mp4', 'video/mp4', call)
        : { ...inner, append: (piece: Uint8Array, k: number) => (pieces.push(piece), inner.append(piece, k)) };
      const encoder = await webCodecsEncoder(blankPicture, FILM_CODECS[0]!, sink, new AbortController().signal);
      for (let k = 0; k < 4 * FILM_FPS; k++) await encoder.encode(k);
      const early = pieces.length;
      await encoder.finish();
      const whole = new Uint8Array(pieces.reduce((n, p) => n + p.byteLength, 0));
      pieces.reduce((at, p) => (whole.set(p, at), at + p.byteLength), 0);
      return { early: early > 0, boxes: [...new Set(boxes(whole))] };
    }
    expect(await mux(true)).toEqual({ early: true, boxes: ['ftyp', 'moov', 'moof', 'mdat', 'mfra'] });
    expect(await mux(false)).toEqual({ early: false, boxes: ['ftyp', 'moov', 'mdat'] });
  });
});

describe('a recording whose platform encoder never takes a frame', () => {
  /** A platform encoder whose queue stays full, so every frame waits for room. */
  function stalledPlatform() {
    stubWebCodecs((encoder) => void encoder.encodeQueueSize++);
  }
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  async function record(signal: AbortSignal) {
    const { sink } = fakes();
    const encoder = await webCodecsEncoder(blankPicture, FILM_CODECS[0]!, sink, signal);
    const frames = Array.from({ length: 30 }, (_, index) => ({ index, held: false }));
    const film = runRecording({ frames, total: frames.length, paint: () => undefined, encoder, sink, progress: () => undefined, signal });
    return { film, sink };
  }

  it('answers null once aborted, and saves nothing', async () => {
    stalledPlatform();
    const controller = new AbortController();
    const { film, sink } = await record(controller.signal);
    setTimeout(() => controller.abort(), 30);
    expect(await film).toBeNull();
    expect(sink.discarded).toBe(true);
  });

  it('fails with "recorder-timeout" after the step limit, and saves nothing', async () => {
    stalledPlatform();
    vi.useFakeTimers();
    const { film, sink } = await record(new AbortController().signal);
    const failed = expect(film).rejects.toThrow('recorder-timeout');
    await vi.advanceTimersByTimeAsync(STEP_TIMEOUT_MS - 100);
    expect(sink.discarded).toBe(false);
    await vi.advanceTimersByTimeAsync(200);
    await failed;
    expect(sink.discarded).toBe(true);
  });
});

describe('choosing the codec', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });
  /** A platform that answers each codec's query with `answers[codec]`: supported, refused, an error, or never. */
  function platform(answers: Record<string, 'yes' | 'no' | 'throws' | 'never'>) {
    const asked: string[] = [];
    vi.stubGlobal('VideoFrame', class {});
    vi.stubGlobal('VideoEncoder', {
      isConfigSupported(config: VideoEncoderConfig) {
        asked.push(config.codec);
        const answer = answers[config.codec] ?? 'no';
        if (answer === 'throws') return Promise.reject(new TypeError('unknown codec'));
        if (answer === 'never') return new Promise(() => undefined);
        return Promise.resolve({ supported: answer === 'yes' });
      },
    });
    return asked;
  }

  it('takes the first codec offered, passing over one refused, unknown or left unanswered', async () => {
    vi.useFakeTimers();
    const asked = platform({ 'avc1.42e028': 'never', 'avc1.4d0028': 'throws', 'vp09.00.40.08': 'no', vp8: 'yes' });
    const chosen = chooseCodec(1080, 1080);
    await vi.advanceTimersByTimeAsync(CODEC_QUERY_TIMEOUT_MS);
    expect((await chosen)?.codec).toBe('vp8');
    expect(asked).toEqual(FILM_CODECS.map((c) => c.codec));
    // Only the codecs asked for are tried.
    expect(await chooseCodec(1080, 1080, FILM_CODECS.slice(1, 3))).toBeNull();
  });

  it('fails a film with "recorder-unavailable" where no codec is offered, or no encoder at all', async () => {
    const input = { plan: fabricPlan(), hoop: { widthMm: 100, heightMm: 100 }, format: '1:1' } as unknown as FilmInput;
    platform({});
    await expect(recordFilm(input, () => undefined, new AbortController().signal)).rejects.toThrow('recorder-unavailable');
    vi.unstubAllGlobals();
    expect(await chooseCodec(1080, 1080)).toBeNull();
    await expect(recordFilm(input, () => undefined, new AbortController().signal)).rejects.toThrow('recorder-unavailable');
  });
});

describe('what the panel says', () => {
  it.each([
    ['recorder-unavailable', false, 'film.recorderFail'],
    ['recorder-empty', false, 'film.recorderFail'],
    ['recorder-timeout', false, 'film.writeTimeout'],
    ['recorder-memory-limit', false, 'film.writeTooLarge'],
    ['film-size-or-sequence', false, 'film.writeTooLarge'],
    ['recorder-failed', false, 'film.writeFailed'],
    ['film-write', false, 'film.writeFailed'],
    ['recorder-failed', true, null],
  ])('%s (aborted: %s) shows %s', (code, aborted, key) => {
    expect(filmErrorKey(new FilmError(code), aborted)).toBe(key);
  });

  it('says a film was saved only when the save dialog was not cancelled', async () => {
    const film = { filename: 'a-film.mp4', mime: 'video/mp4', bytes: new Uint8Array([1]) };
    const services = (answer: string | null) => ({ exportFile: vi.fn(async () => answer), chooseTarget: vi.fn(), publish: vi.fn() });
    const saved = services('/home/u/a-film.mp4');
    expect(await saveFilmResult(film, saved)).toBe('saved');
    expect(saved.exportFile).toHaveBeenCalledWith('a-film.mp4', film.bytes);
    expect(await saveFilmResult(film, services(null))).toBe('cancelled');
  });

  it('publishes a film the native store holds to the destination chosen, and says so apart from a saved one', async () => {
    const film = { filename: 'a-film.mp4', mime: 'video/mp4', bytes: new Uint8Array(0), nativeFileId: 'f1' };
    const services = (target: { targetId: string } | null) => ({
      exportFile: vi.fn(),
      chooseTarget: vi.fn(async () => target),
      publish: vi.fn(async () => null),
    });
    const chosen = services({ targetId: 't1' });
    expect(await saveFilmResult(film, chosen)).toBe('published');
    expect(chosen.publish).toHaveBeenCalledWith('f1', 't1');
    expect(chosen.exportFile).not.toHaveBeenCalled();
    const declined = services(null);
    expect(await saveFilmResult(film, declined)).toBe('cancelled');
    expect(declined.publish).not.toHaveBeenCalled();
  });
});
