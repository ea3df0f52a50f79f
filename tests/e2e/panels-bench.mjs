// The sidebar's benchmark in the real application under Xvfb: the object
// list of 500 objects (opening the panel to the painted rows, and the frame
// gaps while it scrolls), a selection change to the updated properties
// panel, and one search keystroke in the thread catalogue of 651 threads.
// Each time runs from the page's own event to the next painted frame.
//   node tests/e2e/panels-bench.mjs
import { until } from './harness.mjs';
import { fill, panelsSession, plum, rect } from './panels-session.mjs';

const objects = Array.from({ length: 500 }, (_, i) => ({
  id: `o${i}`, name: `Object ${i}`, colorId: 'plum', visible: true, locked: false, params: fill,
  path: rect((i % 25) * 8 - 100, Math.floor(i / 25) * 8 - 80, 6, 6),
}));
const design = { designName: 'Bench', image: null, palette: [plum], hoop: { name: 'Bench', widthMm: 220, heightMm: 200 }, objects };

const stats = (values) => {
  const s = [...values].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))] ?? NaN;
  return `median ${q(0.5).toFixed(1)} ms, 95th percentile ${q(0.95).toFixed(1)} ms (${s.length} runs)`;
};
// Resolves after the frame following the work has been painted.
const PAINTED = 'const painted = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));';

const h = await panelsSession(design);
try {
  const firstPaints = [];
  for (let run = 0; run < 5; run++) {
    await h.openPanel('props');
    firstPaints.push(await h.page(`async () => { ${PAINTED}
      const t0 = performance.now();
      document.querySelector('[data-testid="rail-objects"]').click();
      while (document.querySelectorAll('[data-testid="obj-row"]').length < 500) await new Promise((r) => setTimeout(r, 0));
      await painted();
      return performance.now() - t0; }`));
  }
  console.log(`object list of 500 objects, opening to painted rows: ${stats(firstPaints)} (target < 100 ms)`);

  const gaps = await h.page(`() => new Promise((done) => {
    const list = document.querySelector('[data-testid="obj-rows"]'); const t = [];
    const step = (now) => { t.push(now); list.scrollTop += 60;
      if (t.length < 120) requestAnimationFrame(step); else done(t.slice(1).map((v, i) => v - t[i])); };
    requestAnimationFrame(step); })`);
  console.log(`object list scrolling, frame gaps: ${stats(gaps)} (target < 16.7 ms)`);

  await h.openPanel('props');
  const selections = await h.page(`async () => { ${PAINTED} const out = [];
    for (let i = 0; i < 30; i++) {
      const t0 = performance.now();
      tessalineCanvas.select(['o' + ((i * 37) % 500)]);
      await painted();
      out.push(performance.now() - t0);
    }
    return out; }`);
  console.log(`selection change to the updated properties panel: ${stats(selections)} (target < 16 ms)`);

  await h.openPanel('design');
  await h.click('[data-testid="palette-add"]');
  await h.click('[data-testid="palette-add-thread"]');
  await until('the catalogue', async () => (await h.count('[data-testid="catalog-card"]')) > 0, 15000);
  const keystrokes = await h.page(`async () => { ${PAINTED} const out = [];
    const field = document.querySelector('[data-testid="catalog-search"]');
    const queries = ['r', 'ro', 'rot', 'rot 1', 'rot 10', 'b', 'bl', 'blu', 'blue', ''];
    for (let i = 0; i < 30; i++) {
      const t0 = performance.now();
      field.value = queries[i % queries.length];
      field.dispatchEvent(new Event('input', { bubbles: true }));
      await painted();
      out.push(performance.now() - t0);
    }
    return out; }`);
  console.log(`catalogue search keystroke to the painted cards: ${stats(keystrokes)} (target < 16 ms)`);
} finally {
  await h.close();
}
