// The export benchmark in the real application under Xvfb: from the click on
// an Export menu entry to the file on disk, for a 100,000-stitch design whose
// plan the canvas has already computed (one format, then all formats into a
// folder), and the 256-pixel preview a save draws of 500 objects.
//   node tests/e2e/frame-bench.mjs
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { isolatedEnvironment, launch, repo, startPortal, until } from './harness.mjs';

const defaults = JSON.parse(readFileSync(join(repo, 'engine/model/engine_defaults.json'), 'utf8'));
const dense = { ...defaults.fill, underlay: 'none', spacingMm: 0.2, maxStitchLenMm: 1.5 };
const corner = (x, y) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
const square = (i, x, y, w, params) => ({
  id: `s${i}`,
  name: `s${i}`,
  colorId: i % 2 ? 'a' : 'b',
  visible: true,
  locked: false,
  params,
  path: { subpaths: [{ closed: true, anchors: [corner(x, y), corner(x + w, y), corner(x + w, y + w), corner(x, y + w)] }] },
});
const palette = [
  { id: 'a', hex: '#7a2a8c', name: 'A', locked: false },
  { id: 'b', hex: '#e0a020', name: 'B', locked: false },
];
const hoop = { name: 'Bench', widthMm: 200, heightMm: 200 };
const heavy = {
  designName: 'Bench',
  image: null,
  palette,
  hoop,
  objects: Array.from({ length: 16 }, (_, i) => square(i, -88 + (i % 4) * 45, -88 + Math.floor(i / 4) * 45, 42, { ...dense, angleDeg: (i * 37) % 180 })),
};
const many = {
  designName: 'Many',
  image: null,
  palette,
  hoop,
  objects: Array.from({ length: 500 }, (_, i) => square(i, -95 + (i % 25) * 7.6, -95 + Math.floor(i / 25) * 9.5, 6, { ...defaults.fill })),
};

const isolated = isolatedEnvironment();
const env = { ...isolated.env, GTK_USE_PORTAL: '1' };
const portal = await startPortal(isolated.home, env);
const session = await launch({ env, termsAccepted: true });
const page = (body, ...args) =>
  session.script(
    `const done = arguments[arguments.length - 1];
  Promise.resolve((${body})(...Array.from(arguments).slice(0, -1))).then(done);`,
    ...args,
  );
const chosen = [];
async function choose(menu, key) {
  await page(
    (m, k) => {
      document.querySelector(`[data-testid="menu-${m}"]`).click();
      return new Promise((r) => setTimeout(() => r(document.querySelector(`.toolbar-menu-popup [data-key="${k}"]`).click()), 50));
    },
    menu,
    key,
  );
}
try {
  await until('the canvas', () => page(() => !!globalThis.tessalineCanvas && !!globalThis.tessalineFrame), 40000);
  await page((p) => tessalineCanvas.load(p), heavy);
  await until(
    'the plan on the canvas',
    async () => {
      const v = await page(() => tessalineCanvas.view());
      const l = await page(() => tessalineCanvas.layer());
      return v.workBusy === null && l?.setCount > 0;
    },
    120000,
  );

  const out = join(isolated.home, 'out');
  mkdirSync(out);
  // The first export computes the plan and keeps it; the second finds it.
  let t0;
  for (const [run, label] of [
    ['cold.dst', 'plan computed'],
    ['bench.dst', 'cached plan'],
  ]) {
    const file = join(out, run);
    chosen.push(file);
    portal.answer(chosen);
    await page(() => document.querySelectorAll('[data-testid="toast"] button').forEach((b) => b.click()));
    t0 = Date.now();
    await choose('export', 'dst');
    await until('the DST file', () => existsSync(file), 60000);
    const took = Date.now() - t0;
    const toast = await until('the toast', () => page(() => document.querySelector('[data-testid="toast"] span')?.textContent), 10000);
    console.log(
      `export click to DST file on disk, ${label} (${toast.match(/([\d,]+) stitches/)?.[1]} stitches): ${took} ms (target < 1000 ms with a cached plan)`,
    );
  }

  const all = join(isolated.home, 'all');
  mkdirSync(all);
  chosen.push(all);
  portal.answer(chosen);
  await page(() => document.querySelectorAll('[data-testid="toast"] button').forEach((b) => b.click()));
  t0 = Date.now();
  await choose('export', 'all');
  await until('all nine files', () => readdirSync(all).length >= 9, 60000);
  console.log(`export click to all formats on disk (${readdirSync(all).length} files), cached plan: ${Date.now() - t0} ms (target < 1000 ms)`);

  // The hand-over alone, for files of the sizes just written, with their
  // bytes as JSON number arrays and in the binary envelope (same session, same load).
  const written = readdirSync(all).map((name) => ({ name, size: statSync(join(all, name)).size }));
  const companions = written.filter((f) => /\.(inf|bmp)$/.test(f.name));
  const shapes = written
    .filter((f) => !companions.includes(f))
    .map((f) => ({
      ...f,
      sidecars: f.name.endsWith('.exp') ? companions.map((c) => ({ ext: c.name.split('.').pop(), size: c.size })) : [],
    }));
  const bytes = written.reduce((n, f) => n + f.size, 0);
  for (const form of ['numbers', 'envelope', 'numbers', 'envelope']) {
    const dir = join(isolated.home, `handover-${chosen.length}`);
    mkdirSync(dir);
    chosen.push(dir);
    portal.answer(chosen);
    const { ms, count } = await page((s, f) => tessalineFrame.handOverMs(s, f), shapes, form);
    console.log(`hand-over of all formats (${count} files, ${bytes} bytes) as ${form}: ${ms.toFixed(0)} ms`);
  }

  // The save dialog's own round trip (GTK, the portal, back), with a one-byte file.
  const tiny = join(out, 'tiny.dst');
  chosen.push(tiny);
  portal.answer(chosen);
  t0 = Date.now();
  await session.invoke('desktop_machine_export', { folder: false, files: [{ name: 'tiny.dst', data: [0], sidecars: [] }] });
  console.log(`of which the save dialog's round trip alone (a one-byte file): ${Date.now() - t0} ms`);

  const preview = await page((p) => tessalineFrame.previewMs(p, 7), many);
  console.log(`256-pixel preview of 500 objects: median ${preview.median.toFixed(1)} ms, drawn ${preview.drawn} (target < 100 ms)`);
} finally {
  await session.close().catch(() => {});
  await portal.stop();
  isolated.remove();
}
