// The thread renderer: draws an instance set as glossy twisted thread with
// WebGL2, in two passes (shadow, then thread), each instanced draws of the
// runs of segments that reach the canvas (a box per 256 segments leaves the
// others out, so a zoomed-in view draws only what it shows). Per-tab buffer
// sets are charged to the memory budget, so switching tabs re-uses what was
// uploaded, and an identical set is never uploaded twice.
//
//   const r = new StitchRenderer(document.createElement('canvas'), budget);   // throws without WebGL2
//   r.upload(instances, tabId);
//   r.draw(v.scale, v.tx, v.ty, cssW, cssH, devicePixelRatio);
//   target.drawImage(r.canvas, 0, 0);
import type { MemoryBudget } from '../../engine/memoryBudget';
import { clipRange, instanceBytes, type InstanceRange, type InstanceSet } from './instanceSet';
import { FRAGMENT_SHADER, VERTEX_SHADER } from './shaders';
import { GLOSS, LIGHT, PLY_OFFSET, THREAD_HEIGHT, TWIST_MM, threadSize } from './threadLook';

let probed: boolean | undefined;

/** Whether this page can make a WebGL2 context; asked once, false on any exception. */
export function isWebGl2Available(): boolean {
  if (probed === undefined) {
    try {
      probed = !!document.createElement('canvas').getContext('webgl2');
    } catch {
      probed = false;
    }
  }
  return probed;
}

const UNIFORMS = [
  'uRes',
  'uScale',
  'uTrans',
  'uWidth',
  'uShift',
  'uLight',
  'uHeight',
  'uTwist',
  'uTwistMm',
  'uPlyOffset',
  'uGloss',
  'uCoverage',
  'uFine',
  'uShadow',
  'uDetail',
  'uInstanceBase',
  'uKeep',
] as const;
type Uniform = (typeof UNIFORMS)[number];

interface BufferSet {
  readonly seg: WebGLBuffer;
  readonly col: WebGLBuffer;
  readonly depth: WebGLBuffer;
  count: number;
  uploaded: InstanceSet | null;
  /** The box of each chunk of CHUNK segments (min x, min y, max x, max y in mm), for leaving out those off the canvas. */
  boxes: Float32Array;
}

/** Segments per culling box. */
const CHUNK = 256;

/** The box of each run of CHUNK segments. */
export function chunkBoxes(segs: Float32Array, count: number): Float32Array {
  const boxes = new Float32Array(Math.ceil(count / CHUNK) * 4);
  for (let c = 0; c * CHUNK < count; c++) {
    let minX = Infinity,
      minY = Infinity,
      maxX = -Infinity,
      maxY = -Infinity;
    for (let i = c * CHUNK * 4, end = Math.min(count, (c + 1) * CHUNK) * 4; i < end; i += 2) {
      minX = Math.min(minX, segs[i]!);
      maxX = Math.max(maxX, segs[i]!);
      minY = Math.min(minY, segs[i + 1]!);
      maxY = Math.max(maxY, segs[i + 1]!);
    }
    boxes.set([minX, minY, maxX, maxY], c * 4);
  }
  return boxes;
}

/**
 * The parts of the range whose chunks reach into the rectangle (mm), joined
 * where they follow each other: the segments a draw cannot leave out.
 */
export function visibleRuns(boxes: Float32Array, range: InstanceRange, view: { minX: number; minY: number; maxX: number; maxY: number }): InstanceRange[] {
  const runs: InstanceRange[] = [];
  const end = range.start + range.count;
  for (let c = Math.floor(range.start / CHUNK); c * CHUNK < end; c++) {
    const k = c * 4;
    if (boxes[k]! > view.maxX || boxes[k + 2]! < view.minX || boxes[k + 1]! > view.maxY || boxes[k + 3]! < view.minY) continue;
    const start = Math.max(range.start, c * CHUNK);
    const stop = Math.min(end, (c + 1) * CHUNK);
    const last = runs[runs.length - 1];
    if (last && last.start + last.count === start) runs[runs.length - 1] = { start: last.start, count: stop - last.start };
    else runs.push({ start, count: stop - start });
  }
  return runs;
}

/** A rectangle of the canvas in device pixels, from its top left corner. */
export interface DevicePart {
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
}

let nextId = 1;

export class StitchRenderer {
  readonly canvas: HTMLCanvasElement;
  readonly id = nextId++;
  /** Instance sets written to GPU buffers so far. */
  uploads = 0;
  /** The renderer's context, for drawing it into a framebuffer of one's own. */
  readonly gl: WebGL2RenderingContext;
  private readonly program: WebGLProgram;
  private readonly vao: WebGLVertexArrayObject;
  private readonly quad: WebGLBuffer;
  private readonly defaults: BufferSet;
  private readonly tabs = new Map<string, BufferSet>();
  private active: BufferSet | null = null;
  private readonly uniforms: Record<Uniform, WebGLUniformLocation | null>;

  constructor(
    canvas: HTMLCanvasElement,
    private readonly budget: MemoryBudget,
  ) {
    this.canvas = canvas;
    const gl = canvas.getContext('webgl2', { antialias: true, alpha: true, premultipliedAlpha: false });
    if (!gl) throw new Error('WebGL2 nicht verfügbar');
    this.gl = gl;
    this.program = linkProgram(gl);
    const vao = gl.createVertexArray();
    if (!vao) throw new Error('VAO liess sich nicht anlegen');
    this.vao = vao;
    gl.bindVertexArray(vao);
    this.quad = newBuffer(gl);
    gl.bindBuffer(gl.ARRAY_BUFFER, this.quad);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-0.5, -0.5, 0.5, -0.5, -0.5, 0.5, 0.5, 0.5]), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    this.defaults = this.newBufferSet();
    this.bindInstances(this.defaults, 0);
    gl.bindVertexArray(null);
    this.uniforms = Object.fromEntries(UNIFORMS.map((u) => [u, gl.getUniformLocation(this.program, u)])) as Record<Uniform, WebGLUniformLocation | null>;
  }

  /** Without a tab, fills the default buffers; with one, the tab's set, unless it holds this very set already. */
  upload(set: InstanceSet, tab?: string): void {
    if (tab === undefined) {
      this.fill(this.defaults, set, this.gl.DYNAMIC_DRAW);
      this.active = null;
      return;
    }
    this.budget.activate(tab);
    let buffers = this.tabs.get(tab);
    if (!buffers) {
      buffers = this.newBufferSet();
      this.tabs.set(tab, buffers);
    }
    this.active = buffers;
    const entry = this.budgetEntry(tab);
    if (buffers.uploaded === set) {
      this.budget.touch(entry);
      return;
    }
    this.budget.remember(entry, tab, instanceBytes(set), () => this.drop(tab));
    this.fill(buffers, set, this.gl.STATIC_DRAW);
  }

  drop(tab: string): void {
    this.budget.forget(this.budgetEntry(tab));
    const buffers = this.tabs.get(tab);
    if (!buffers) return;
    this.tabs.delete(tab);
    this.deleteBuffers(buffers);
    if (this.active === buffers) this.active = null;
  }

  /** The number of segments the next draw takes its instances from. */
  get count(): number {
    return (this.active ?? this.defaults).count;
  }

  /**
   * Draws at scale px/mm and CSS translation (tx, ty); the range limits the
   * segments drawn. A part (device pixels from the top left) leaves out the
   * segments that do not reach it, by their boxes and in the vertex stage,
   * one by one: its pixels are those of the whole draw,
   * the rest of the canvas is left unread. Its drawing is not cut by a
   * scissor, which shifts the software rasteriser's interpolation and so a
   * few pixels; only its clear is.
   */
  draw(scale: number, tx: number, ty: number, cssWidth: number, cssHeight: number, dpr: number, range?: InstanceRange, part?: DevicePart): void {
    const w = Math.max(1, Math.round(cssWidth * dpr));
    const h = Math.max(1, Math.round(cssHeight * dpr));
    if (this.canvas.width !== w) this.canvas.width = w;
    if (this.canvas.height !== h) this.canvas.height = h;
    this.gl.bindFramebuffer(this.gl.FRAMEBUFFER, null);
    this.render(w, h, scale, tx, ty, dpr, range, part);
  }

  /**
   * Draws into the framebuffer bound on the renderer's context (its lower
   * left w x h device pixels, cleared first), as `draw` does at one device
   * pixel per CSS pixel; the canvas keeps its size.
   */
  drawToBound(width: number, height: number, scale: number, tx: number, ty: number, range?: InstanceRange): void {
    this.render(width, height, scale, tx, ty, 1, range);
  }

  private render(w: number, h: number, scale: number, tx: number, ty: number, dpr: number, range?: InstanceRange, part?: DevicePart): void {
    const gl = this.gl;
    gl.viewport(0, 0, w, h);
    gl.clearColor(0, 0, 0, 0);
    gl.clearDepth(1);
    gl.depthMask(true);
    if (part) {
      // A part clears only its own pixels: the rest of the canvas is not read.
      gl.enable(gl.SCISSOR_TEST);
      gl.scissor(part.x, h - part.y - part.h, part.w, part.h);
      gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
      gl.disable(gl.SCISSOR_TEST);
    } else gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    const set = this.active ?? this.defaults;
    const r = clipRange(set.count, range);
    if (r.count === 0) return;
    const size = threadSize(scale, dpr);
    // Segments whose quads (the thread, its caps and its shifted shadow) stay off the canvas, or off the part, are left out.
    const pad = (2 * size.width + 2) / (scale * dpr);
    const area = part ?? { x: 0, y: 0, w, h };
    const runs = visibleRuns(set.boxes, r, {
      minX: (area.x / dpr - tx) / scale - pad,
      minY: (area.y / dpr - ty) / scale - pad,
      maxX: ((area.x + area.w) / dpr - tx) / scale + pad,
      maxY: ((area.y + area.h) / dpr - ty) / scale + pad,
    });
    if (runs.length === 0) return;

    gl.useProgram(this.program);
    gl.bindVertexArray(this.vao);
    gl.enable(gl.BLEND);
    gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
    gl.enable(gl.DEPTH_TEST);
    gl.depthFunc(gl.LEQUAL);

    const u = this.uniforms;
    gl.uniform2f(u.uRes, w, h);
    gl.uniform1f(u.uScale, scale * dpr);
    gl.uniform2f(u.uTrans, tx * dpr, ty * dpr);
    gl.uniform1f(u.uWidth, size.width);
    gl.uniform3f(u.uLight, LIGHT[0], LIGHT[1], LIGHT[2]);
    gl.uniform1f(u.uHeight, THREAD_HEIGHT);
    gl.uniform1f(u.uTwist, TWIST_MM * scale * dpr);
    gl.uniform1f(u.uTwistMm, TWIST_MM);
    gl.uniform1f(u.uPlyOffset, PLY_OFFSET);
    gl.uniform1f(u.uGloss, GLOSS);
    gl.uniform1f(u.uCoverage, size.coverage);
    gl.uniform1f(u.uFine, size.fine);
    gl.uniform1f(u.uDetail, size.detail);
    // The whole canvas keeps every segment the boxes let through; a part only those that reach it.
    if (part) gl.uniform4f(u.uKeep, part.x, part.y, part.x + part.w, part.y + part.h);
    else gl.uniform4f(u.uKeep, -1e30, -1e30, 1e30, 1e30);

    const pass = () => {
      for (const run of runs) {
        this.bindInstances(set, run.start);
        gl.uniform1i(u.uInstanceBase, run.start - r.start);
        gl.drawArraysInstanced(gl.TRIANGLE_STRIP, 0, 4, run.count);
      }
    };
    gl.depthMask(false);
    gl.uniform1f(u.uShadow, 1);
    gl.uniform2f(u.uShift, 0.42 * size.width, 0.46 * size.width);
    pass();

    gl.depthMask(size.coverage >= 1);
    gl.uniform1f(u.uShadow, 0);
    gl.uniform2f(u.uShift, 0, 0);
    pass();
    gl.bindVertexArray(null);
  }

  dispose(): void {
    const gl = this.gl;
    for (const tab of [...this.tabs.keys()]) this.drop(tab);
    gl.deleteBuffer(this.quad);
    this.deleteBuffers(this.defaults);
    gl.deleteVertexArray(this.vao);
    gl.deleteProgram(this.program);
    gl.getExtension('WEBGL_lose_context')?.loseContext();
  }

  private budgetEntry(tab: string): string {
    return `gpu:${this.id}:${tab}`;
  }

  private newBufferSet(): BufferSet {
    return { seg: newBuffer(this.gl), col: newBuffer(this.gl), depth: newBuffer(this.gl), count: 0, uploaded: null, boxes: new Float32Array(0) };
  }

  private deleteBuffers(b: BufferSet): void {
    this.gl.deleteBuffer(b.seg);
    this.gl.deleteBuffer(b.col);
    this.gl.deleteBuffer(b.depth);
  }

  private fill(b: BufferSet, set: InstanceSet, usage: number): void {
    const gl = this.gl;
    for (const [buffer, data] of [
      [b.seg, set.segs],
      [b.col, set.cols],
      [b.depth, set.depth],
    ] as const) {
      gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
      gl.bufferData(gl.ARRAY_BUFFER, data, usage);
    }
    b.count = set.count;
    b.uploaded = set;
    b.boxes = chunkBoxes(set.segs, set.count);
    this.uploads += 1;
  }

  /** Points attributes 1-3 at the set, starting at segment `start`. */
  private bindInstances(b: BufferSet, start: number): void {
    const gl = this.gl;
    const layout = [
      [1, b.seg, 4],
      [2, b.col, 3],
      [3, b.depth, 1],
    ] as const;
    for (const [location, buffer, size] of layout) {
      gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
      gl.enableVertexAttribArray(location);
      gl.vertexAttribPointer(location, size, gl.FLOAT, false, 0, start * size * 4);
      gl.vertexAttribDivisor(location, 1);
    }
  }
}

function newBuffer(gl: WebGL2RenderingContext): WebGLBuffer {
  const b = gl.createBuffer();
  if (!b) throw new Error('Puffer liess sich nicht anlegen');
  return b;
}

function compile(gl: WebGL2RenderingContext, type: number, source: string): WebGLShader {
  const shader = gl.createShader(type);
  if (!shader) throw new Error('Shader liess sich nicht anlegen');
  gl.shaderSource(shader, source);
  gl.compileShader(shader);
  if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) {
    const log = gl.getShaderInfoLog(shader);
    gl.deleteShader(shader);
    throw new Error(log || 'Shader-Übersetzung fehlgeschlagen');
  }
  return shader;
}

function linkProgram(gl: WebGL2RenderingContext): WebGLProgram {
  const vs = compile(gl, gl.VERTEX_SHADER, VERTEX_SHADER);
  const fs = compile(gl, gl.FRAGMENT_SHADER, FRAGMENT_SHADER);
  const program = gl.createProgram();
  if (!program) throw new Error('Programm liess sich nicht anlegen');
  gl.attachShader(program, vs);
  gl.attachShader(program, fs);
  gl.linkProgram(program);
  gl.deleteShader(vs);
  gl.deleteShader(fs);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
    const log = gl.getProgramInfoLog(program);
    gl.deleteProgram(program);
    throw new Error(log || 'Programm liess sich nicht binden');
  }
  return program;
}
