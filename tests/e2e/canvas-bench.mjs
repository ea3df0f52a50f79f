// The canvas benchmark in the real application under Xvfb: the draw time of a
// 100,000-segment plan per frame (both passes, synchronised by a one-pixel
// read), the frame cadence while WebDriver pans and zooms a 100,000-stitch
// design, and the cadence of an empty full-window repaint (the ceiling the
// window allows).
//   node tests/e2e/canvas-bench.mjs
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { isolatedEnvironment, launch, repo } from './harness.mjs';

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

const stats = (gaps) => {
  const s = [...gaps].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))] ?? NaN;
  return { median: q(0.5), p95: q(0.95), n: s.length };
};
const fps = (ms) => (1000 / ms).toFixed(1);
const line = (label, st) =>
  console.log(
    `${label}: median gap ${st.median.toFixed(1)} ms (${fps(st.median)} fps), 95th percentile ${st.p95.toFixed(1)} ms (${fps(st.p95)} fps), ${st.n} frames`,
  );

const isolated = isolatedEnvironment();
const session = await launch({ env: isolated.env, termsAccepted: true });
const script = (body, ...args) => session.script(body, ...args);
try {
  const start = Date.now();
  while (!(await script('arguments[0](!!globalThis.tessalineCanvas && !!document.querySelector(".lq-canvas-frame"))'))) {
    if (Date.now() - start > 40000) throw new Error('no canvas hook');
    await new Promise((r) => setTimeout(r, 100));
  }

  const draw = await script('const d = arguments[arguments.length - 1]; d(tessalineRenderer.bench(100000, 20));');
  const warm = draw.times.slice(2);
  const drawStats = stats(warm);
  console.log(
    `draw of ${draw.segments} segments, full window, both passes: median ${drawStats.median.toFixed(1)} ms, 95th percentile ${drawStats.p95.toFixed(1)} ms (target < 16 ms)`,
  );

  // The empty full-window repaint: a 2D canvas over the window cleared and filled every frame.
  const empty = await script(`const done = arguments[0];
    const c = document.createElement('canvas'); c.width = innerWidth; c.height = innerHeight;
    Object.assign(c.style, { position: 'fixed', inset: '0', pointerEvents: 'none', opacity: '0.01' });
    document.body.append(c); const ctx = c.getContext('2d'); const t = []; let k = 0;
    const f = (now) => { t.push(now); ctx.fillStyle = k++ % 2 ? '#fff' : '#eee'; ctx.fillRect(0, 0, c.width, c.height);
      if (t.length < 90) requestAnimationFrame(f); else { c.remove(); done(t.slice(1).map((v, i) => v - t[i])); } };
    requestAnimationFrame(f);`);
  line('empty full-window repaint', stats(empty));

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
  const recording = () =>
    script(`globalThis.__gaps = []; let last = 0; globalThis.__rec = true;
    const f = (now) => { if (last) __gaps.push(now - last); last = now; if (__rec) requestAnimationFrame(f); }; requestAnimationFrame(f); arguments[0]();`);
  const stop = () => script('globalThis.__rec = false; arguments[0](__gaps);');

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
  line('pan by WebDriver (Space + drag, 2 s)', stats(await stop()));

  await recording();
  const scrolls = [];
  for (let i = 0; i < 40; i++) scrolls.push({ type: 'scroll', x: cx + 40, y: cy - 30, deltaX: 0, deltaY: i < 20 ? -60 : 60, duration: 40, origin: 'viewport' });
  // No Release Actions after a scroll: here it sends the inverse wheel event.
  await session.client.performActions([{ type: 'wheel', id: 'wheel', actions: scrolls }]);
  line('wheel zoom by WebDriver (40 steps)', stats(await stop()));
} finally {
  await session.close().catch(() => {});
  isolated.remove();
}
