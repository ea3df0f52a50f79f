// A hook for the end-to-end tests: the page offers `tessalineRenderer`, which
// draws prepared instance sets with the real thread renderer in this webview
// and answers what the pixels read back say. Start-up loads this module only
// when WebDriver controls the page.
//
//   await tessalineRenderer.probe('thin');   // {rows, maxAlpha, ...}
//   tessalineRenderer.profile(true);          // the stitch canvas's work as performance measures
import { MemoryBudget } from '../../engine/memoryBudget';
import { setFrameProfile } from './frameProfile';
import { EMPTY_INSTANCES, type InstanceSet } from './instanceSet';
import { StitchRenderer } from './stitchRenderer';
import { threadRgb } from './threadColors';

const W = 200;
const H = 120;

/** A set of the segments in one colour, depth rising. */
export function segmentSet(segments: readonly (readonly [number, number, number, number])[], hex: string): InstanceSet {
  const n = segments.length;
  const segs = new Float32Array(n * 4);
  const cols = new Float32Array(n * 3);
  const depth = new Float32Array(n);
  const rgb = threadRgb(hex);
  segments.forEach((s, i) => {
    segs.set(s, i * 4);
    cols.set(rgb, i * 3);
    depth[i] = 0.07 + (0.86 * i) / Math.max(1, n - 1);
  });
  return { segs, cols, depth, count: n, ranges: new Map() };
}

/** Serpentine rows `spacing` mm apart filling the rectangle, stitches of at most 3 mm. */
export function denseFill(x0: number, y0: number, w: number, h: number, spacing: number): [number, number, number, number][] {
  const segs: [number, number, number, number][] = [];
  let row = 0;
  for (let y = y0; y <= y0 + h; y += spacing, row++) {
    const steps = Math.ceil(w / 3);
    for (let k = 0; k < steps; k++) {
      const a = x0 + (w * k) / steps;
      const b = x0 + (w * (k + 1)) / steps;
      segs.push(row % 2 ? [x0 + w - (a - x0), y, x0 + w - (b - x0), y] : [a, y, b, y]);
    }
  }
  return segs;
}

interface Pixels {
  readonly data: Uint8ClampedArray;
  readonly width: number;
  readonly height: number;
}

function drawAndRead(set: InstanceSet, scale: number, tx: number, ty: number, w = W, h = H, range?: { start: number; count: number }): Pixels {
  const r = new StitchRenderer(document.createElement('canvas'), new MemoryBudget(1 << 30));
  try {
    r.upload(set);
    r.draw(scale, tx, ty, w, h, 1, range);
    const read = document.createElement('canvas');
    read.width = w;
    read.height = h;
    const ctx = read.getContext('2d')!;
    ctx.drawImage(r.canvas, 0, 0);
    return { data: ctx.getImageData(0, 0, w, h).data, width: w, height: h };
  } finally {
    r.dispose();
  }
}

/**
 * The brightest colour channel of the fully covered pixels, drawn into a
 * half-float target so values above 1 are not clipped on the way.
 */
function peakBrightness(set: InstanceSet, scale: number, w: number, h: number): number {
  const r = new StitchRenderer(document.createElement('canvas'), new MemoryBudget(1 << 30));
  const gl = r.canvas.getContext('webgl2')!;
  const texture = gl.createTexture();
  const depth = gl.createRenderbuffer();
  const target = gl.createFramebuffer();
  try {
    if (!gl.getExtension('EXT_color_buffer_float')) throw new Error('this webview renders to no float target');
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA16F, w, h);
    gl.bindRenderbuffer(gl.RENDERBUFFER, depth);
    gl.renderbufferStorage(gl.RENDERBUFFER, gl.DEPTH_COMPONENT24, w, h);
    gl.bindFramebuffer(gl.FRAMEBUFFER, target);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
    gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.DEPTH_ATTACHMENT, gl.RENDERBUFFER, depth);
    r.upload(set);
    r.drawToBound(w, h, scale, w / 2, h / 2);
    const px = new Float32Array(w * h * 4);
    gl.readPixels(0, 0, w, h, gl.RGBA, gl.FLOAT, px);
    let peak = 0;
    for (let i = 0; i < px.length; i += 4) if (px[i + 3]! > 0.99) peak = Math.max(peak, px[i]!, px[i + 1]!, px[i + 2]!);
    return peak;
  } finally {
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    gl.deleteFramebuffer(target);
    gl.deleteRenderbuffer(depth);
    gl.deleteTexture(texture);
    r.dispose();
  }
}

/** Rows and columns with any covered pixel, the strongest alpha, and the covered pixels' mean colour. */
function coverage(p: Pixels) {
  let maxAlpha = 0;
  let covered = 0;
  let clipped = 0;
  const sum = [0, 0, 0];
  const rows = new Set<number>();
  const cols = new Set<number>();
  for (let y = 0; y < p.height; y++) {
    for (let x = 0; x < p.width; x++) {
      const i = (y * p.width + x) * 4;
      const a = p.data[i + 3]!;
      if (a === 0) continue;
      maxAlpha = Math.max(maxAlpha, a);
      rows.add(y);
      cols.add(x);
      if (a < 250) continue;
      covered += 1;
      for (let c = 0; c < 3; c++) sum[c]! += p.data[i + c]!;
      if (p.data[i] === 255 && p.data[i + 1] === 255 && p.data[i + 2] === 255) clipped += 1;
    }
  }
  return {
    rows: rows.size,
    cols: cols.size,
    maxAlpha,
    covered,
    clippedShare: covered ? clipped / covered : 0,
    mean: sum.map((s) => (covered ? s / covered : 0)),
  };
}

/** The mean brightness of the pixels in a box. */
function boxBrightness(p: Pixels, x0: number, y0: number, x1: number, y1: number): number {
  let sum = 0;
  let n = 0;
  for (let y = y0; y < y1; y++)
    for (let x = x0; x < x1; x++) {
      const i = (y * p.width + x) * 4;
      if (p.data[i + 3] === 0) continue;
      sum += (p.data[i]! + p.data[i + 1]! + p.data[i + 2]!) / 3;
      n += 1;
    }
  return n ? sum / n : 0;
}

const PROBES: Record<string, () => unknown> = {
  /**
   * The thread look itself: a small design (two crossing fills, a zigzag of
   * short turns, a running line) at 2, 6, 14 and 40 px/mm, from
   * thin faded threads to fibres and glints, as the drawing buffer holds it
   * (RGBA rows, bottom up, base64), for a comparison with a stored picture.
   */
  look: () => {
    const size = 96;
    const fill = (angle: number, hex: string, x: number) => {
      const c = Math.cos(angle);
      const s = Math.sin(angle);
      return segmentSet(
        denseFill(-3, -3, 6, 6, 0.3).map(([a, b, e, f]) => [x + a * c - b * s, a * s + b * c, x + e * c - f * s, e * s + f * c] as const),
        hex,
      );
    };
    const zigzag = Array.from({ length: 24 }, (_, k) => [-3 + k * 0.25, k % 2 ? 1.2 : 1.6, -3 + (k + 1) * 0.25, k % 2 ? 1.6 : 1.2] as const);
    const line = Array.from({ length: 6 }, (_, k) => [-3 + k, -2.2 + 0.3 * k, -2 + k, -2.2 + 0.3 * (k + 1)] as const);
    const parts = [fill(0.5, '#7a2a8c', -1), fill(2.1, '#e0a020', 1.2), segmentSet(zigzag, '#1f8a8a'), segmentSet(line, '#ffffff')];
    const set: InstanceSet = {
      segs: Float32Array.from(parts.flatMap((p) => [...p.segs])),
      cols: Float32Array.from(parts.flatMap((p) => [...p.cols])),
      depth: Float32Array.from(parts.flatMap((p, i) => [...p.depth].map((d) => (i + d) / parts.length))),
      count: parts.reduce((n, p) => n + p.count, 0),
      ranges: new Map(),
    };
    const scales = [2, 6, 14, 40];
    const bytes = new Uint8Array(size * size * 4 * scales.length);
    const r = new StitchRenderer(document.createElement('canvas'), new MemoryBudget(1 << 30));
    try {
      r.upload(set);
      scales.forEach((scale, i) => {
        r.draw(scale, size / 2, size / 2, size, size, 1);
        r.gl.readPixels(0, 0, size, size, r.gl.RGBA, r.gl.UNSIGNED_BYTE, bytes.subarray(i * size * size * 4, (i + 1) * size * size * 4));
      });
    } finally {
      r.dispose();
    }
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return { width: size, height: size * scales.length, rgba: btoa(text) };
  },
  /** A thread at 0.4 and 4 px/mm: the thin one keeps about 1.15 px and loses alpha. */
  thin: () => {
    const line = segmentSet([[-60, 0, 60, 0]], '#ffffff');
    const thin = coverage(drawAndRead(line, 1, W / 2, H / 2));
    const full = coverage(drawAndRead(line, 4, W / 2, H / 2));
    return { thinRows: thin.rows, thinAlpha: thin.maxAlpha, fullAlpha: full.maxAlpha, fullRows: full.rows };
  },
  /**
   * Threads whose centre lines lie 0.1 mm beyond the top and the left edge
   * (256 short segments each, so each fills boxes of its own): the part of
   * them that reaches onto the canvas is drawn, rows at the top and columns
   * at the left.
   */
  edge: () => {
    const along = (k: number) => -10 + k * 0.08;
    const top = segmentSet(
      Array.from({ length: 256 }, (_, k) => [along(k), -0.1, along(k + 1), -0.1] as const),
      '#ffffff',
    );
    const left = segmentSet(
      Array.from({ length: 256 }, (_, k) => [-0.1, along(k), -0.1, along(k + 1)] as const),
      '#ffffff',
    );
    return { topRows: coverage(drawAndRead(top, 12, W / 2, 0)).rows, leftCols: coverage(drawAndRead(left, 12, 0, H / 2)).cols };
  },
  /** A zero-length segment at 40 px/mm: a round dot. */
  dot: () => {
    const c = coverage(drawAndRead(segmentSet([[0, 0, 0, 0]], '#3366cc'), 40, W / 2, H / 2));
    return { width: c.cols, height: c.rows };
  },
  /** An empty set and an empty range: nothing drawn. */
  empty: () => {
    const none = coverage(drawAndRead(EMPTY_INSTANCES, 4, W / 2, H / 2));
    const emptyRange = coverage(drawAndRead(segmentSet([[-5, 0, 5, 0]], '#ff0000'), 4, W / 2, H / 2, W, H, { start: 1, count: 5 }));
    return { nonePixels: none.rows, rangePixels: emptyRange.rows };
  },
  /** Per-stitch jitter and the twist pattern at two zooms: brightness sampled at the same design places. */
  zoom: () => {
    const segs: [number, number, number, number][] = [];
    for (let i = 0; i < 8; i++) segs.push([-10, -3 + i * 0.8, 10, -3 + i * 0.8]);
    const set = segmentSet(segs, '#c08040');
    const sample = (scale: number) => {
      const p = drawAndRead(set, scale, W / 2, H / 2, W, H);
      const out: number[] = [];
      for (let i = 0; i < 8; i++) {
        for (let k = 0; k < 10; k++) {
          const xmm = -9 + k * 2;
          const ymm = -3 + i * 0.8;
          const x = Math.round(W / 2 + xmm * scale);
          const y = Math.round(H / 2 + ymm * scale);
          out.push(boxBrightness(p, x - 1, y - 1, x + 2, y + 2));
        }
      }
      return out;
    };
    return { a: sample(11), b: sample(14) };
  },
  /**
   * The same stitches panned by whole pixels: the crops match pixel for pixel.
   * The fill reaches far beyond the canvas, so each draw leaves out other
   * segments off it, and the ones kept at the edges must still be all drawn.
   */
  pan: () => {
    const set = segmentSet(denseFill(-12, -30, 24, 60, 0.3), '#c08040');
    const a = drawAndRead(set, 12, W / 2, H / 2);
    const b = drawAndRead(set, 12, W / 2 + 7, H / 2 + 3);
    let differing = 0;
    let compared = 0;
    for (let y = 10; y < H - 10; y++) {
      for (let x = 10; x < W - 20; x++) {
        const i = (y * W + x) * 4;
        const j = ((y + 3) * W + x + 7) * 4;
        compared += 1;
        for (let c = 0; c < 4; c++)
          if (Math.abs(a.data[i + c]! - b.data[j + c]!) > 2) {
            differing += 1;
            break;
          }
      }
    }
    return { differing, compared };
  },
  /**
   * Dense fills at 0.3 mm rows over the whole canvas, at each zoom: white's
   * brightest value (unclipped) and its clipped share, and purple's mean.
   */
  brightness: () =>
    [6, 12, 30, 75].map((scale) => {
      const w = 240;
      const h = 160;
      const fill = denseFill(-w / scale / 2 - 1, -h / scale / 2 - 1, w / scale + 2, h / scale + 2, 0.3);
      const white = segmentSet(fill, '#ffffff');
      const clipped = coverage(drawAndRead(white, scale, w / 2, h / 2, w, h)).clippedShare;
      const purple = coverage(drawAndRead(segmentSet(fill, '#800080'), scale, w / 2, h / 2, w, h)).mean;
      return { scale, whitePeak: peakBrightness(white, scale, w, h), whiteClipped: clipped, purpleMean: (purple[0]! + purple[1]! + purple[2]!) / 3, purple };
    }),
  /** Each way construction can fail answers its message. */
  failures: () => {
    const proto = WebGL2RenderingContext.prototype as unknown as Record<string, unknown>;
    const cases: [string, string, unknown][] = [
      ['createShader', 'Shader liess sich nicht anlegen', () => null],
      ['getShaderParameter', 'Shader-Übersetzung fehlgeschlagen', () => false],
      ['createProgram', 'Programm liess sich nicht anlegen', () => null],
      ['getProgramParameter', 'Programm liess sich nicht binden', () => false],
      ['createVertexArray', 'VAO liess sich nicht anlegen', () => null],
      ['createBuffer', 'Puffer liess sich nicht anlegen', () => null],
    ];
    const answers: Record<string, string> = {};
    const noLog = ['getShaderInfoLog', 'getProgramInfoLog'].map((m) => [m, proto[m]] as const);
    for (const [m] of noLog) proto[m] = () => '';
    try {
      for (const [method, , fake] of cases) {
        const real = proto[method];
        proto[method] = fake;
        try {
          new StitchRenderer(document.createElement('canvas'), new MemoryBudget(1 << 30)).dispose();
          answers[method] = 'built';
        } catch (e) {
          answers[method] = e instanceof Error ? e.message : String(e);
        } finally {
          proto[method] = real;
        }
      }
    } finally {
      for (const [m, real] of noLog) proto[m] = real;
    }
    const expected = Object.fromEntries(cases.map(([m, message]) => [m, message]));
    return { answers, expected };
  },
};

/** Draw time per frame of `segments` dense fill segments over the window, both passes, synchronised by a one-pixel read. */
function drawBench(segments: number, frames: number) {
  const rows = Math.ceil(segments / 40);
  const fill = denseFill(-60, -rows * 0.15, 120, rows * 0.3, 0.3).slice(0, segments);
  const set = segmentSet(fill, '#7a2a8c');
  const w = innerWidth;
  const h = innerHeight;
  const r = new StitchRenderer(document.createElement('canvas'), new MemoryBudget(1 << 30));
  const gl = r.canvas.getContext('webgl2')!;
  const pixel = new Uint8Array(4);
  try {
    r.upload(set, 'bench');
    const times: number[] = [];
    for (let i = 0; i < frames; i++) {
      const start = performance.now();
      r.draw((Math.min(w, h) / 130) * (1 + i * 0.01), w / 2, h / 2, w, h, devicePixelRatio || 1);
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
      times.push(performance.now() - start);
    }
    return { segments: set.count, times };
  } finally {
    r.dispose();
  }
}

export interface RendererHook {
  probe(name: string): unknown;
  bench(segments: number, frames: number): { segments: number; times: number[] };
  /** Records the stitch canvas's work as performance measures while on (see frameProfile); off clears them. */
  profile(on: boolean): void;
  /** Makes every WebGL2 method named throw until `heal`, to test the host's fallback. */
  breakMethod(name: string): void;
  heal(): void;
}

export function installRendererAutomation(): void {
  const proto = WebGL2RenderingContext.prototype as unknown as Record<string, unknown>;
  const broken = new Map<string, unknown>();
  const hook: RendererHook = {
    bench: drawBench,
    profile: setFrameProfile,
    probe: (name) => {
      const probe = PROBES[name];
      if (!probe) throw new Error(`no renderer probe "${name}"`);
      return probe();
    },
    breakMethod(name) {
      if (broken.has(name)) return;
      broken.set(name, proto[name]);
      proto[name] = () => {
        throw new Error(`${name} broken on purpose`);
      };
    },
    heal() {
      for (const [name, real] of broken) proto[name] = real;
      broken.clear();
    },
  };
  Object.assign(globalThis, { tessalineRenderer: hook });
}
