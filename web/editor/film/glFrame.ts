// The film's frame in the thread look, held on the graphics side: the base
// under the stitches (painted in 2D, uploaded when it changes), the stitches
// drawn by the thread renderer onto a tile around the new ones and laid onto
// the frame, and the jumps over them. Each new picture reads back only the
// part that changed; a read of a WebGL canvas by the 2D canvas or by a video
// frame costs several times as much as one read of a framebuffer here.
//
// It composes as the 2D painter does: the tile is drawn on a clear
// background with the renderer's antialiasing and laid on with source-over,
// so the frame shows the same pixels as the thread layer over the base. With
// the jumps shown, the base and stitches are held apart from the frame: where
// new stitches or jumps go, that part is copied onto the frame and all jumps
// are laid over it, so new stitches never cover the jumps shown before.
//
//   const frame = new GlFilmFrame(renderer, instances, 1080, 1080, style, canvasOf);
//   frame.paint(scene, index, view);
//   const changed = frame.read();   // frame.pixels now holds the picture
import { composeAffine } from '../../document/affine';
import type { Affine } from '../../document/model';
import type { StitchRenderer } from '../render/stitchRenderer';
import type { FilmInstances } from './filmPlan';
import { baseKey, type Scene } from './framePainter';
import { JUMP_HALO_PX, jumpLines, paintBase, paintJumps, type BaseStyle, type FilmView } from './scene';
import { contentOrigin, segmentTile, type CanvasFactory } from './stitchLayers';

const PLACE_VS = `#version 300 es
layout(location = 0) in vec2 aCorner;
// The unit square to frame pixels (y down), and the texture's part it shows.
uniform mat3 uPlace;
uniform vec2 uFrame;
uniform vec4 uTexRect;
out vec2 vUv;
void main() {
  vec2 p = (uPlace * vec3(aCorner, 1.0)).xy;
  vUv = uTexRect.xy + aCorner * uTexRect.zw;
  // Frame row 0 is the framebuffer's first row, so a read answers the rows top down.
  gl_Position = vec4(p / uFrame * 2.0 - 1.0, 0.0, 1.0);
}
`;

const PLACE_FS = `#version 300 es
precision highp float;
in vec2 vUv;
uniform sampler2D uTex;
out vec4 outColor;
void main() {
  outColor = texture(uTex, vUv);
}
`;

interface Target {
  readonly framebuffer: WebGLFramebuffer;
  readonly texture: WebGLTexture;
}

/** A rectangle of frame pixels, x0..x1-1 by y0..y1-1 (empty where x1 <= x0). */
interface Box {
  readonly x0: number;
  readonly y0: number;
  readonly x1: number;
  readonly y1: number;
}

const NO_BOX: Box = { x0: 0, y0: 0, x1: 0, y1: 0 };
const isEmpty = (b: Box) => b.x1 <= b.x0 || b.y1 <= b.y0;
const unite = (a: Box, b: Box): Box =>
  isEmpty(a) ? b : isEmpty(b) ? a : { x0: Math.min(a.x0, b.x0), y0: Math.min(a.y0, b.y0), x1: Math.max(a.x1, b.x1), y1: Math.max(a.y1, b.y1) };

/** The tile the renderer draws on: multisampled as the renderer's own canvas is, resolved into a texture. */
interface TileBuffers {
  readonly draw: WebGLFramebuffer;
  readonly colour: WebGLRenderbuffer | null;
  readonly depth: WebGLRenderbuffer;
  readonly resolved: Target;
  width: number;
  height: number;
}

/** How far the jump lines' halo reaches past their ends and sides, in pixels. */
const JUMP_PAD_PX = Math.ceil(JUMP_HALO_PX) + 2;

export class GlFilmFrame {
  readonly width: number;
  readonly height: number;
  private readonly gl: WebGL2RenderingContext;
  private readonly program: WebGLProgram;
  private readonly vao: WebGLVertexArrayObject;
  private readonly corners: WebGLBuffer;
  private readonly uniforms: Record<'uPlace' | 'uFrame' | 'uTexRect' | 'uTex', WebGLUniformLocation | null>;
  private readonly frame: Target;
  /** The base and the stitches without the jumps, made once the jumps are shown. */
  private under: Target | null = null;
  private readonly tile: TileBuffers;
  private readonly samples: number;
  /** For pictures painted in 2D: the base and the jumps. */
  private readonly upload: WebGLTexture;
  private readonly baseCanvas: HTMLCanvasElement;
  private readonly jumpCanvas: HTMLCanvasElement;
  /** The frame as last read: RGBA, rows top down. */
  readonly pixels: Uint8Array<ArrayBuffer>;
  /** What changed on the frame since it was last read, in frame pixels (empty: nothing). */
  private dirty: Box = NO_BOX;
  private baseKey = '';
  /** The frame's position and what it shows apart from the stitches. */
  private shown: { index: number; key: string } | null = null;
  /** The least tile: it only grows, as a buffer of a new size costs. */
  private least = { width: 64, height: 64 };
  /** How often the frame was painted from its base. */
  restrokes = 0;

  constructor(
    private readonly renderer: StitchRenderer,
    private readonly instances: FilmInstances,
    width: number,
    height: number,
    private readonly style: BaseStyle,
    createCanvas: CanvasFactory,
  ) {
    this.width = width;
    this.height = height;
    const gl = renderer.gl;
    this.gl = gl;
    renderer.upload(instances.set);
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    this.samples = Math.min(gl.getParameter(gl.SAMPLES) as number, gl.getParameter(gl.MAX_SAMPLES) as number);
    this.program = linkProgram(gl);
    this.uniforms = {
      uPlace: gl.getUniformLocation(this.program, 'uPlace'),
      uFrame: gl.getUniformLocation(this.program, 'uFrame'),
      uTexRect: gl.getUniformLocation(this.program, 'uTexRect'),
      uTex: gl.getUniformLocation(this.program, 'uTex'),
    };
    this.vao = must(gl.createVertexArray());
    this.corners = must(gl.createBuffer());
    gl.bindVertexArray(this.vao);
    gl.bindBuffer(gl.ARRAY_BUFFER, this.corners);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.bindVertexArray(null);
    this.frame = this.texturedTarget(width, height);
    this.tile = this.newTile();
    this.upload = this.newTexture();
    this.baseCanvas = createCanvas(width, height);
    this.jumpCanvas = createCanvas(1, 1);
    this.pixels = new Uint8Array(width * height * 4);
  }

  /** Paints the frame at `index`: only the new stitches and jumps while the position grows over the same base. */
  paint(scene: Scene, index: number, view: FilmView): void {
    const key = `${baseKey(scene.base, index, view)}|${scene.showJumps}`;
    const counts = this.instances.countAtIndex;
    const at = (i: number) => counts[Math.min(Math.max(0, i), counts.length - 1)]!;
    const last = this.shown;
    const from = last && last.key === key && index >= last.index ? last.index : null;
    this.shown = { index, key };
    const target = scene.showJumps ? this.underTarget() : this.frame;
    let changed = NO_BOX;
    if (from === null) changed = this.paintBase(scene, index, view, target);
    const start = from ?? 0;
    if (scene.plan && at(index) > at(start)) changed = unite(changed, this.drawStitches(at(start), at(index), view, target));
    if (scene.showJumps) this.showJumps(scene, start, index, view, changed);
  }

  /** Brings `pixels` up to the frame, reading only what changed since the last read; answers that part (null: nothing). */
  read(): { x: number; y: number; width: number; height: number } | null {
    const gl = this.gl;
    const { x0, y0, x1, y1 } = this.dirty;
    this.dirty = NO_BOX;
    if (x1 <= x0 || y1 <= y0) return null;
    gl.bindFramebuffer(gl.FRAMEBUFFER, this.frame.framebuffer);
    gl.pixelStorei(gl.PACK_ROW_LENGTH, this.width);
    gl.readPixels(x0, y0, x1 - x0, y1 - y0, gl.RGBA, gl.UNSIGNED_BYTE, this.pixels, (y0 * this.width + x0) * 4);
    gl.pixelStorei(gl.PACK_ROW_LENGTH, 0);
    return { x: x0, y: y0, width: x1 - x0, height: y1 - y0 };
  }

  dispose(): void {
    const gl = this.gl;
    for (const t of [this.frame, this.under]) {
      if (!t) continue;
      gl.deleteFramebuffer(t.framebuffer);
      gl.deleteTexture(t.texture);
    }
    gl.deleteFramebuffer(this.tile.draw);
    if (this.tile.colour) gl.deleteRenderbuffer(this.tile.colour);
    gl.deleteRenderbuffer(this.tile.depth);
    gl.deleteFramebuffer(this.tile.resolved.framebuffer);
    gl.deleteTexture(this.tile.resolved.texture);
    gl.deleteTexture(this.upload);
    gl.deleteBuffer(this.corners);
    gl.deleteVertexArray(this.vao);
    gl.deleteProgram(this.program);
    for (const c of [this.baseCanvas, this.jumpCanvas]) Object.assign(c, { width: 0, height: 0 });
  }

  private underTarget(): Target {
    return (this.under ??= this.texturedTarget(this.width, this.height));
  }

  private paintBase(scene: Scene, index: number, view: FilmView, target: Target): Box {
    this.restrokes++;
    const key = baseKey(scene.base, index, view);
    if (key !== this.baseKey) {
      Object.assign(this.baseCanvas, { width: view.width, height: view.height });
      paintBase(this.baseCanvas.getContext('2d')!, scene.base, index, view, this.style);
      this.uploadCanvas(this.baseCanvas);
      this.baseKey = key;
    }
    return this.place(this.upload, [this.width, 0, 0, this.height, 0, 0], [0, 0, 1, 1], false, target);
  }

  /** Segments from..to-1 drawn on the tile around them, then laid onto the target through the view's turn; answers where. */
  private drawStitches(from: number, to: number, view: FilmView, target: Target): Box {
    const gl = this.gl;
    const tile = segmentTile(this.instances.set.segs, from, to, view, this.least);
    if (!tile.whole) this.least = { width: tile.width, height: tile.height };
    this.sizeTile(tile.width, tile.height);
    const { tx, ty } = contentOrigin(view);
    gl.bindFramebuffer(gl.FRAMEBUFFER, this.tile.draw);
    // The tile's buffers may be larger than this tile: only its part is cleared and drawn.
    gl.enable(gl.SCISSOR_TEST);
    gl.scissor(0, 0, tile.width, tile.height);
    this.renderer.drawToBound(tile.width, tile.height, view.scale, tx - tile.x, ty - tile.y, { start: from, count: to - from });
    if (this.tile.colour) {
      gl.bindFramebuffer(gl.READ_FRAMEBUFFER, this.tile.draw);
      gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, this.tile.resolved.framebuffer);
      gl.blitFramebuffer(0, 0, tile.width, tile.height, 0, 0, tile.width, tile.height, gl.COLOR_BUFFER_BIT, gl.NEAREST);
    }
    gl.disable(gl.SCISSOR_TEST);
    const [tw, th] = [this.tile.width, this.tile.height];
    // The renderer draws its top row last (WebGL's rows run bottom up).
    const place = composeAffine(view.contentMatrix, [tile.width, 0, 0, tile.height, tile.x, tile.y]);
    return this.place(this.tile.resolved.texture, place, [0, tile.height / th, tile.width / tw, -tile.height / th], true, target);
  }

  /**
   * Brings the frame to the base and stitches with all jumps before `index`
   * over them, where it changed: the part `changed` (new base or stitches)
   * and around the jumps among commands from..index-1 is copied from the
   * held base and stitches, and the jumps there are painted in 2D on a
   * canvas of that part and laid over it.
   */
  private showJumps(scene: Scene, from: number, index: number, view: FilmView, changed: Box): void {
    const stitches = scene.plan?.stitches ?? [];
    let box = changed;
    for (const [a, b] of jumpLines(stitches, index, view, from)) {
      const line = {
        x0: Math.floor(Math.min(a.x, b.x)) - JUMP_PAD_PX,
        y0: Math.floor(Math.min(a.y, b.y)) - JUMP_PAD_PX,
        x1: Math.ceil(Math.max(a.x, b.x)) + JUMP_PAD_PX,
        y1: Math.ceil(Math.max(a.y, b.y)) + JUMP_PAD_PX,
      };
      box = unite(box, line);
    }
    const { x0, y0, x1, y1 } = { x0: Math.max(0, box.x0), y0: Math.max(0, box.y0), x1: Math.min(this.width, box.x1), y1: Math.min(this.height, box.y1) };
    if (x1 <= x0 || y1 <= y0) return;
    const gl = this.gl;
    const under = this.underTarget();
    gl.bindFramebuffer(gl.READ_FRAMEBUFFER, under.framebuffer);
    gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, this.frame.framebuffer);
    gl.blitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, gl.COLOR_BUFFER_BIT, gl.NEAREST);
    const [w, h] = [x1 - x0, y1 - y0];
    Object.assign(this.jumpCanvas, { width: w, height: h });
    const shifted = { ...view, matrix: composeAffine([1, 0, 0, 1, -x0, -y0], view.matrix) };
    paintJumps(this.jumpCanvas.getContext('2d')!, stitches, index, shifted, 1);
    this.uploadCanvas(this.jumpCanvas);
    this.place(this.upload, [w, 0, 0, h, x0, y0], [0, 0, 1, 1], true, this.frame);
  }

  /** Draws a texture's part onto the target: the unit square mapped by `place` (to frame pixels), replacing or laid on; answers where. */
  private place(texture: WebGLTexture, place: Affine, texRect: readonly [number, number, number, number], over: boolean, target: Target): Box {
    const gl = this.gl;
    gl.bindFramebuffer(gl.FRAMEBUFFER, target.framebuffer);
    gl.viewport(0, 0, this.width, this.height);
    gl.disable(gl.DEPTH_TEST);
    if (over) {
      gl.enable(gl.BLEND);
      // Source-over of straight colour; the frame stays opaque.
      gl.blendFuncSeparate(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA, gl.ZERO, gl.ONE);
    } else gl.disable(gl.BLEND);
    gl.useProgram(this.program);
    gl.bindVertexArray(this.vao);
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, texture);
    const [a, b, c, d, e, f] = place;
    const box = boxOf(place, this.width, this.height);
    if (target === this.frame) this.dirty = unite(this.dirty, box);
    gl.uniformMatrix3fv(this.uniforms.uPlace, false, [a, b, 0, c, d, 0, e, f, 1]);
    gl.uniform2f(this.uniforms.uFrame, this.width, this.height);
    gl.uniform4f(this.uniforms.uTexRect, ...texRect);
    gl.uniform1i(this.uniforms.uTex, 0);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    gl.bindVertexArray(null);
    return box;
  }

  /** A 2D canvas into the upload texture, its rows top down, colour not premultiplied. */
  private uploadCanvas(canvas: HTMLCanvasElement): void {
    const gl = this.gl;
    gl.bindTexture(gl.TEXTURE_2D, this.upload);
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, canvas);
  }

  private newTexture(): WebGLTexture {
    const gl = this.gl;
    const texture = must(gl.createTexture());
    gl.bindTexture(gl.TEXTURE_2D, texture);
    // Every texel lands on one frame pixel: the tiles lie at whole pixels, turned by quarters.
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    return texture;
  }

  private texturedTarget(width: number, height: number): Target {
    const gl = this.gl;
    const texture = this.newTexture();
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
    const framebuffer = must(gl.createFramebuffer());
    gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
    return { framebuffer, texture };
  }

  private newTile(): TileBuffers {
    const gl = this.gl;
    const resolved = this.texturedTarget(1, 1);
    const multisampled = this.samples > 0;
    const draw = multisampled ? must(gl.createFramebuffer()) : resolved.framebuffer;
    const tile: TileBuffers = {
      draw,
      colour: multisampled ? must(gl.createRenderbuffer()) : null,
      depth: must(gl.createRenderbuffer()),
      resolved,
      width: 0,
      height: 0,
    };
    this.sizeTile(64, 64, tile);
    return tile;
  }

  /** Grows the tile's buffers to hold a tile of this size. */
  private sizeTile(width: number, height: number, tile = this.tile): void {
    if (width <= tile.width && height <= tile.height) return;
    const gl = this.gl;
    tile.width = Math.max(width, tile.width);
    tile.height = Math.max(height, tile.height);
    gl.bindTexture(gl.TEXTURE_2D, tile.resolved.texture);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, tile.width, tile.height, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
    gl.bindFramebuffer(gl.FRAMEBUFFER, tile.draw);
    if (tile.colour) {
      gl.bindRenderbuffer(gl.RENDERBUFFER, tile.colour);
      gl.renderbufferStorageMultisample(gl.RENDERBUFFER, this.samples, gl.RGBA8, tile.width, tile.height);
      gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.RENDERBUFFER, tile.colour);
    }
    gl.bindRenderbuffer(gl.RENDERBUFFER, tile.depth);
    gl.renderbufferStorageMultisample(gl.RENDERBUFFER, this.samples, gl.DEPTH_COMPONENT24, tile.width, tile.height);
    gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.DEPTH_ATTACHMENT, gl.RENDERBUFFER, tile.depth);
    if (gl.checkFramebufferStatus(gl.FRAMEBUFFER) !== gl.FRAMEBUFFER_COMPLETE) throw new Error('film tile framebuffer incomplete');
  }
}

/** The unit square mapped by `place`, within a frame of that size, in whole pixels. */
function boxOf([a, b, c, d, e, f]: Affine, width: number, height: number): Box {
  const xs = [e, a + e, c + e, a + c + e];
  const ys = [f, b + f, d + f, b + d + f];
  const box = {
    x0: Math.max(0, Math.floor(Math.min(...xs))),
    y0: Math.max(0, Math.floor(Math.min(...ys))),
    x1: Math.min(width, Math.ceil(Math.max(...xs))),
    y1: Math.min(height, Math.ceil(Math.max(...ys))),
  };
  return isEmpty(box) ? NO_BOX : box;
}

function must<T>(value: T | null): T {
  if (value === null) throw new Error('WebGL object could not be made');
  return value;
}

function linkProgram(gl: WebGL2RenderingContext): WebGLProgram {
  const program = must(gl.createProgram());
  for (const [type, source] of [
    [gl.VERTEX_SHADER, PLACE_VS],
    [gl.FRAGMENT_SHADER, PLACE_FS],
  ] as const) {
    const shader = must(gl.createShader(type));
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    gl.attachShader(program, shader);
    gl.deleteShader(shader);
  }
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program) || 'film program did not link');
  return program;
}
