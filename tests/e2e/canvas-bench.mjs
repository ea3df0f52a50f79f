// The canvas benchmark in the real application under Xvfb: the draw time of a
// 100,000-segment plan per frame (both passes, synchronised by a one-pixel
// read) beside a bare instanced WebGL2 draw of the same segments, and the
// frame cadence while WebDriver pans and zooms a 100,000-stitch design, each
// also as a multiple of the floor F (the empty full-window repaint). Once the
// view rests, the shown picture must equal a fresh draw to the pixel.
//   node tests/e2e/canvas-bench.mjs
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, measureFloor, stats } from './bench-floor.mjs';
import { isolatedEnvironment, launch, repo, screenshot } from './harness.mjs';

const defaults = JSON.parse(readFileSync(join(repo, 'engine/model/engine_defaults.json'), 'utf8'));
const dense = { ...defaults.fill, underlay: 'none', spacingMm: 0.2, maxStitchLenMm: 1.5 };
const corner = (x, y) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
const squares = Array.from({ length: 16 }, (_, i) => {
  const x = -88 + (i % 4) * 45;
  const y = -88 + Math.floor(i / 4) * 45;
  return {
    id: `s${i}`,
    name: `s${i}`,
    colorId: i % 2 ? 'a' : 'b',
    visible: true,
    locked: false,
    params: { ...dense, angleDeg: (i * 37) % 180 },
    path: { subpaths: [{ closed: true, anchors: [corner(x, y), corner(x + 42, y), corner(x + 42, y + 42), corner(x, y + 42)] }] },
  };
});
const design = {
  designName: 'Bench',
  image: null,
  objects: squares,
  hoop: { name: 'Bench', widthMm: 200, heightMm: 200 },
  palette: [
    { id: 'a', hex: '#7a2a8c', name: 'A', locked: false },
    { id: 'b', hex: '#e0a020', name: 'B', locked: false },
  ],
};

// A bare instanced WebGL2 draw of the benchmark's segments (the dense fill the renderer's bench draws: rows
// 0.3 mm apart of 3 mm segments, 120 mm wide) at the same scale over the window, one flat pass, synchronised
// by a one-pixel read: what the GPU path costs at least.
const BARE_DRAW = `(segments, frames) => {
  const rows = Math.ceil(segments / 40); const segs = new Float32Array(segments * 4); let n = 0;
  const y0 = -rows * 0.15;
  for (let row = 0; n < segments; row++) for (let k = 0; k < 40 && n < segments; k++, n++) {
    const a = -60 + 3 * k, b = a + 3, y = y0 + row * 0.3;
    segs.set(row % 2 ? [60 - (a + 60), y, 60 - (b + 60), y] : [a, y, b, y], n * 4); }
  const c = document.createElement('canvas'); c.width = Math.round(innerWidth * devicePixelRatio); c.height = Math.round(innerHeight * devicePixelRatio);
  const gl = c.getContext('webgl2', { antialias: true, alpha: true, premultipliedAlpha: false });
  const shader = (type, src) => { const s = gl.createShader(type); gl.shaderSource(s, src); gl.compileShader(s); return s; };
  const prog = gl.createProgram();
  gl.attachShader(prog, shader(gl.VERTEX_SHADER, '#version 300 es\\nlayout(location=0) in vec2 q; layout(location=1) in vec4 s; uniform vec2 res; uniform float scale; uniform vec2 tr; uniform float w;' +
    'void main(){ vec2 a = s.xy * scale + tr; vec2 b = s.zw * scale + tr; vec2 d = b - a; float l = max(length(d), 0.0001); vec2 t = d / l;' +
    'vec2 nrm = vec2(-t.y, t.x); vec2 p = a + t * (q.x * (l + w) - 0.5 * w) + nrm * (q.y * w); vec2 clip = p / res * 2.0 - 1.0;' +
    'gl_Position = vec4(clip.x, -clip.y, 0.0, 1.0); }'));
  gl.attachShader(prog, shader(gl.FRAGMENT_SHADER, '#version 300 es\\nprecision mediump float; out vec4 o; void main(){ o = vec4(0.48, 0.16, 0.55, 1.0); }'));
  gl.linkProgram(prog); gl.useProgram(prog);
  const vao = gl.createVertexArray(); gl.bindVertexArray(vao);
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer()); gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, -0.5, 1, -0.5, 0, 0.5, 1, 0.5]), gl.STATIC_DRAW);
  gl.enableVertexAttribArray(0); gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer()); gl.bufferData(gl.ARRAY_BUFFER, segs, gl.STATIC_DRAW);
  gl.enableVertexAttribArray(1); gl.vertexAttribPointer(1, 4, gl.FLOAT, false, 0, 0); gl.vertexAttribDivisor(1, 1);
  const u = (name) => gl.getUniformLocation(prog, name); const pixel = new Uint8Array(4); const times = [];
  gl.viewport(0, 0, c.width, c.height); gl.uniform2f(u('res'), c.width, c.height);
  for (let i = 0; i < frames; i++) {
    const start = performance.now(); const scale = (Math.min(innerWidth, innerHeight) / 130) * (1 + i * 0.01) * devicePixelRatio;
    gl.uniform1f(u('scale'), scale); gl.uniform2f(u('tr'), c.width / 2, c.height / 2); gl.uniform1f(u('w'), Math.max(0.4 * scale, 1.15));
    gl.clearColor(0, 0, 0, 0); gl.clear(gl.COLOR_BUFFER_BIT);
    gl.drawArraysInstanced(gl.TRIANGLE_STRIP, 0, 4, segments);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel); times.push(performance.now() - start); }
  gl.getExtension('WEBGL_lose_context')?.loseContext();
  return times; }`;

const isolated = isolatedEnvironment();
const session = await launch({ env: isolated.env, termsAccepted: true });
const script = (body, ...args) => session.script(body, ...args);
try {
  const start = Date.now();
  while (!(await script('arguments[0](!!globalThis.tessalineCanvas && !!document.querySelector(".lq-canvas-frame"))'))) {
    if (Date.now() - start > 40000) throw new Error('no canvas hook');
    await new Promise((r) => setTimeout(r, 100));
  }

  const floor = await measureFloor(session.page);
  const draw = await script('const d = arguments[arguments.length - 1]; d(tessalineRenderer.bench(100000, 20));');
  const bare = await session.page(BARE_DRAW, 100000, 20);
  const drawStats = stats(draw.times.slice(2));
  const bareStats = stats(bare.slice(2));
  console.log(`draw of ${draw.segments} segments, full window, both passes: ${describe(draw.times.slice(2), floor)}`);
  console.log(`  bare instanced WebGL2 draw of the same segments, one flat pass: ${describe(bare.slice(2), floor)}`);
  console.log(`  the renderer's draw over the bare one: ${(drawStats.median / bareStats.median).toFixed(2)}x (target at most 2x)`);

  await script('const [p, d] = arguments; tessalineCanvas.load(p); d();', design);
  const t0 = Date.now();
  let layer;
  for (;;) {
    layer = await script('arguments[0](tessalineCanvas.layer())');
    const v = await script('arguments[0](tessalineCanvas.view())');
    if (layer && layer.setCount > 0 && v.workBusy === null) break;
    if (Date.now() - t0 > 180000) throw new Error('the design did not compute');
    await new Promise((r) => setTimeout(r, 250));
  }
  console.log(`design: ${layer.setCount} stitch segments, instance set ready after ${((Date.now() - t0) / 1000).toFixed(1)} s`);
  const rect = await script(
    `const r = document.querySelector('.lq-canvas-frame').getBoundingClientRect(); arguments[0]({ x: r.left, y: r.top, w: r.width, h: r.height });`,
  );
  // The wheel events the page receives: WebKit merges the steps that come while the page is busy into one.
  await script(`addEventListener('wheel', () => globalThis.__wheels++, { capture: true, passive: true }); arguments[0]();`);
  const recording = () =>
    script(`globalThis.__gaps = []; globalThis.__wheels = 0; let last = 0; globalThis.__rec = true; tessalineRenderer.profile(true);
    const f = (now) => { if (last) __gaps.push(now - last); last = now; if (__rec) requestAnimationFrame(f); }; requestAnimationFrame(f); arguments[0]();`);
  // The gaps, and the stitch canvas's work in them: how many whole draws, moved frames and margin tiles, and their times.
  const stop = async () => {
    const { gaps, work, wheels } = await script(`globalThis.__rec = false; const work = {};
      for (const m of performance.getEntriesByType('measure')) if (m.name.startsWith('canvas: ')) (work[m.name.slice(8)] ??= []).push(m.duration);
      tessalineRenderer.profile(false); arguments[0]({ gaps: __gaps, work, wheels: __wheels });`);
    const parts = Object.entries(work).map(([name, times]) => `${name} ${describe(times, floor)}`);
    return { gaps, wheels, profile: `  the stitch canvas's work: ${parts.join('; ') || 'none'}` };
  };

  // Once the view has rested, the shown picture equals a fresh draw of every stitch to the pixel.
  const restsAsFresh = async (what) => {
    const grab = `const c = [...document.querySelectorAll('canvas.lq-stitch-canvas')].find((e) => e.style.display !== 'none');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data; let h = 0;
      for (let i = 0; i < d.length; i++) h = (Math.imul(h, 31) + d[i]) | 0; return h;`;
    const rested = await session.page(`async () => { await tessalineCanvas.rest(); ${grab} }`);
    const fresh = await session.page(`async () => { tessalineCanvas.redrawFully();
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); ${grab} }`);
    if (rested !== fresh) throw new Error(`after the ${what}, the resting picture differs from a fresh draw`);
    console.log(`  after the ${what}, the resting picture equals a fresh draw to the pixel`);
  };
  // The gestures start from a settled picture: the last whole draw done and its margin painted (ten frames in
  // a row within 2 F), so they time the motion, not the end of the design's arrival or of the last rest.
  const settled = () =>
    session.page(
      `async (limit) => { const until = performance.now() + 20000; let quiet = 0, last = 0;
    while (quiet < 10 && performance.now() < until) { const now = await new Promise((r) => requestAnimationFrame(r));
      quiet = last && now - last < limit && !tessalineCanvas.layer()?.moving ? quiet + 1 : 0; last = now; } }`,
      2 * floor.median,
    );
  await settled();
  const cx = Math.round(rect.x + rect.w / 2);
  const cy = Math.round(rect.y + rect.h / 2);
  await recording();
  const moves = [];
  for (let i = 1; i <= 60; i++)
    moves.push({
      type: 'pointerMove',
      x: cx + Math.round(150 * Math.sin(i / 10)),
      y: cy + Math.round(80 * Math.cos(i / 10)),
      origin: 'viewport',
      duration: 33,
    });
  await session.client.performActions([
    {
      type: 'key',
      id: 'keys',
      actions: [
        { type: 'keyDown', value: '\uE00D' },
        ...moves.map(() => ({ type: 'pause', duration: 0 })),
        { type: 'pause', duration: 0 },
        { type: 'keyUp', value: '\uE00D' },
      ],
    },
    {
      type: 'pointer',
      id: 'mouse',
      parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', x: cx, y: cy, origin: 'viewport', duration: 0 },
        { type: 'pointerDown', button: 0 },
        ...moves,
        { type: 'pointerUp', button: 0 },
      ],
    },
  ]);
  const pan = await stop();
  console.log(`pan by WebDriver (Space + drag, 2 s), frame gaps: ${describe(pan.gaps, floor)} (target median 1.5 F, 95th 3 F)`);
  console.log(pan.profile);
  await restsAsFresh('pan');

  await settled();
  await recording();
  const scrolls = [];
  for (let i = 0; i < 40; i++) scrolls.push({ type: 'scroll', x: cx + 40, y: cy - 30, deltaX: 0, deltaY: i < 20 ? -60 : 60, duration: 40, origin: 'viewport' });
  // No Release Actions after a scroll: here it sends the inverse wheel event.
  await session.client.performActions([{ type: 'wheel', id: 'wheel', actions: scrolls }]);
  const zoom = await stop();
  console.log(
    `wheel zoom by WebDriver (40 steps, ${zoom.wheels} wheel events in the page), frame gaps: ${describe(zoom.gaps, floor)} (target median 1.5 F, 95th 3 F)`,
  );
  console.log(zoom.profile);
  await restsAsFresh('zoom');

  // A middle-button pan held still, the stitch canvas read in the next frame: the picture in motion, its
  // edges from the kept margin (build/e2e/screenshots/canvas-bench-moving.png), then the rested window.
  const moving = await session.page(
    `async (x, y) => {
    const el = document.querySelector('.lq-canvas-frame');
    const at = (type, dx, dy, buttons) => el.dispatchEvent(new PointerEvent(type, { pointerId: 7, button: 1, buttons, clientX: x + dx, clientY: y + dy, bubbles: true }));
    at('pointerdown', 0, 0, 4);
    at('pointermove', 160, 90, 4);
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    const c = [...document.querySelectorAll('canvas.lq-stitch-canvas')].find((e) => e.style.display !== 'none');
    const url = c.toDataURL('image/png');
    at('pointerup', 160, 90, 0);
    return url; }`,
    cx,
    cy,
  );
  mkdirSync(join(repo, 'build/e2e/screenshots'), { recursive: true });
  writeFileSync(join(repo, 'build/e2e/screenshots/canvas-bench-moving.png'), Buffer.from(moving.split(',')[1], 'base64'));
  await new Promise((r) => setTimeout(r, 1000));
  await screenshot(session, 'canvas-bench-rested');
} finally {
  await session.close().catch(() => {});
  isolated.remove();
}
