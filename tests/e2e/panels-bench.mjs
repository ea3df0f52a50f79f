// The sidebar's benchmark in the real application under Xvfb: the object
// list of 500 objects (opening the panel to the painted rows, and the frame
// gaps while it scrolls), a selection change to the updated properties
// panel, and one search keystroke in the thread catalogue of 651 threads.
// Each time runs from the page's own event to the next painted frame, and
// reads also as a multiple of the floor F (the empty full-window repaint)
// measured first in the same run.
//   node tests/e2e/panels-bench.mjs
import { describe, measureFloor } from './bench-floor.mjs';
import { until } from './harness.mjs';
import { fill, panelsSession, plum, rect } from './panels-session.mjs';

const objects = Array.from({ length: 500 }, (_, i) => ({
  id: `o${i}`,
  name: `Object ${i}`,
  colorId: 'plum',
  visible: true,
  locked: false,
  params: fill,
  path: rect((i % 25) * 8 - 100, Math.floor(i / 25) * 8 - 80, 6, 6),
}));
const design = { designName: 'Bench', image: null, palette: [plum], hoop: { name: 'Bench', widthMm: 220, heightMm: 200 }, objects };

// Resolves after the frame following the work has been painted, and cuts that time into where it goes: the page's
// own script (the event and the reactions it queued, up to the drained microtasks), the wait for the next frame,
// and that frame's style, layout and paint (from its animation callback to the task after it). Each call answers
// the whole time and adds the three parts to `phases`.
const PHASED = `const phases = { script: [], wait: [], frame: [] };
  const phased = async (t0) => { for (let k = 0; k < 8; k++) await null; const t1 = performance.now();
    const t2 = await new Promise((r) => requestAnimationFrame(() => r(performance.now())));
    const t3 = await new Promise((r) => setTimeout(() => r(performance.now()), 0));
    phases.script.push(t1 - t0); phases.wait.push(t2 - t1); phases.frame.push(t3 - t2); return t3 - t0; };`;
const phasesLine = (phases, floor) =>
  `  of which the page's script ${describe(phases.script, floor)}; waiting for the frame ${describe(phases.wait, floor)}; the frame's style, layout and paint ${describe(phases.frame, floor)}`;

const h = await panelsSession(design);
try {
  const floor = await measureFloor(h.page);
  // What the window allows on this machine: the gaps of frames that do no work.
  const idle = await h.page(`() => new Promise((done) => { const t = [];
    const f = (now) => { t.push(now); if (t.length < 90) requestAnimationFrame(f); else done(t.slice(1).map((v, i) => v - t[i])); };
    requestAnimationFrame(f); })`);
  console.log(`idle frames, the window's ceiling: ${describe(idle, floor)}`);
  // And the gaps when every frame changes one small element of the sidebar: the repaint any change costs.
  const touched = await h.page(`() => new Promise((done) => { const t = []; const el = document.querySelector('.sidebar-head h2');
    const f = (now) => { t.push(now); el.style.letterSpacing = t.length % 2 ? '0.01px' : '0px';
      if (t.length < 90) requestAnimationFrame(f); else { el.style.letterSpacing = ''; done(t.slice(1).map((v, i) => v - t[i])); } };
    requestAnimationFrame(f); })`);
  console.log(`frames that change one heading, the repaint ceiling: ${describe(touched, floor)}`);
  const firstPaints = [];
  const openPhases = { script: [], wait: [], frame: [] };
  for (let run = 0; run < 10; run++) {
    await h.openPanel('props');
    const opened = await h.page(`async () => { ${PHASED}
      const t0 = performance.now();
      document.querySelector('[data-testid="rail-objects"]').click();
      const total = await phased(t0);
      return { total, rows: !!document.querySelector('[data-testid="obj-row"][data-object-id="o0"]'), phases }; }`);
    if (!opened.rows) throw new Error('the object list had no rows in its first frame');
    firstPaints.push(opened.total);
    for (const k of Object.keys(openPhases)) openPhases[k].push(...opened.phases[k]);
  }
  console.log(`object list of 500 objects, opening to painted rows: ${describe(firstPaints, floor)} (target 3 F)`);
  console.log(phasesLine(openPhases, floor));

  // Each frame scrolls by two rows. Beside the gaps, the list's own script per scroll event: from a capturing
  // listener on the document, which runs first, to a listener on the list added after the list's own, which runs
  // once the list's handler and the reactions it queued are done.
  const scrolled = await h.page(`() => new Promise((done) => {
    const list = document.querySelector('[data-testid="obj-rows"]'); const t = []; const script = []; let s = 0;
    const start = () => (s = performance.now()); const end = () => script.push(performance.now() - s);
    document.addEventListener('scroll', start, { capture: true }); list.addEventListener('scroll', end);
    const step = (now) => { t.push(now); list.scrollTop += 60;
      if (t.length < 120) return requestAnimationFrame(step);
      document.removeEventListener('scroll', start, { capture: true }); list.removeEventListener('scroll', end);
      done({ gaps: t.slice(1).map((v, i) => v - t[i]), script }); };
    requestAnimationFrame(step); })`);
  console.log(`object list scrolling, frame gaps: ${describe(scrolled.gaps, floor)} (target 1.5 F)`);
  console.log(`  of which the list's script per scroll event: ${describe(scrolled.script, floor)}`);
  const listed = await h.page(`() => { const list = document.querySelector('[data-testid="obj-rows"]'); list.scrollTop = list.scrollHeight;
    return new Promise((r) => requestAnimationFrame(() => setTimeout(() => r({ rows: document.querySelectorAll('[data-testid="obj-row"]').length,
      last: !!document.querySelector('[data-object-id="o499"]') }), 50))); }`);
  console.log(`rows in the page: ${listed.rows} of 500, the last one reached by scrolling: ${listed.last}`);

  await h.openPanel('props');
  const selections = await h.page(`async () => { ${PHASED} const out = [];
    for (let i = 0; i < 30; i++) {
      const t0 = performance.now();
      tessalineCanvas.select(['o' + ((i * 37) % 500)]);
      out.push(await phased(t0));
    }
    return { out, phases }; }`);
  console.log(`selection change to the updated properties panel: ${describe(selections.out, floor)} (target 2 F)`);
  console.log(phasesLine(selections.phases, floor));

  await h.openPanel('design');
  await h.click('[data-testid="palette-add"]');
  await h.click('[data-testid="palette-add-thread"]');
  await until('the catalogue', async () => (await h.count('[data-testid="catalog-card"]')) > 0, 15000);
  // The keystrokes start from a settled dialog, its catalogues loaded and their cards laid out (ten frames in a row
  // within 2 F), so they time the search, not the end of the dialog's opening.
  await h.page(
    `async (limit) => { const until = performance.now() + 20000; let quiet = 0, last = 0;
    while (quiet < 10 && performance.now() < until) { const now = await new Promise((r) => requestAnimationFrame(r));
      quiet = last && now - last < limit ? quiet + 1 : 0; last = now; } }`,
    2 * floor.median,
  );
  const keystrokes = await h.page(`async () => { ${PHASED} const out = [];
    const field = document.querySelector('[data-testid="catalog-search"]');
    const queries = ['r', 'ro', 'rot', 'rot 1', 'rot 10', 'b', 'bl', 'blu', 'blue', ''];
    for (let i = 0; i < 30; i++) {
      const t0 = performance.now();
      field.value = queries[i % queries.length];
      field.dispatchEvent(new Event('input', { bubbles: true }));
      out.push(await phased(t0));
    }
    return { out, phases, byQuery: queries.map((q, i) => [q, out.filter((_, k) => k % queries.length === i).map((v) => Math.round(v))]) }; }`);
  console.log(`catalogue search keystroke to the painted cards: ${describe(keystrokes.out, floor)} (target 2 F)`);
  console.log(phasesLine(keystrokes.phases, floor));
  console.log(`  by query (ms): ${keystrokes.byQuery.map(([q, v]) => `"${q}" ${v.join('/')}`).join(', ')}`);
} finally {
  await h.close();
}
