// e2e: runs alone
// Stitch computation in the real application: a large design compiles in the
// stitch worker while the page keeps drawing frames, and the design at the
// main thread's limit compiles on either side in times the report reads.
// The page's compute hook (web/stores/compute/computeAutomation.ts) exists only
// under WebDriver.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { isolatedEnvironment, launch, repo } from './harness.mjs';

const defaults = JSON.parse(readFileSync(join(repo, 'engine/model/engine_defaults.json'), 'utf8'));
// The default fill without underlay, so that the stitch estimates the sizes
// below are chosen by count the fill's own rows alone.
const fill = { ...defaults.fill, underlay: 'none' };

/** `count` fill squares of `size` mm in rows of ten. */
function squares(count, size, hoop = { name: 'Test', widthMm: 300, heightMm: 300 }) {
  const corner = (x, y) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
  const objects = Array.from({ length: count }, (_, i) => {
    const x = (i % 10) * (size + 2);
    const y = Math.floor(i / 10) * (size + 2);
    return {
      id: `fill-${i}`,
      name: `Fill ${i}`,
      colorId: 'c1',
      visible: true,
      locked: false,
      params: fill,
      path: { subpaths: [{ closed: true, anchors: [corner(x, y), corner(x + size, y), corner(x + size, y + size), corner(x, y + size)] }] },
    };
  });
  return {
    designName: 'Compute',
    objects,
    image: null,
    palette: [{ id: 'c1', hex: '#aa2200', name: 'Red', locked: false }],
    hoop,
  };
}

/**
 * Runs `call` (a method of the page's compute hook) on the design while a
 * frame loop runs; answers the hook's result with the longest time without
 * a frame from the call to its end, and the longest gap before the call.
 */
function measured(session, call, project, tabId = 'e2e') {
  return session.script(
    `const [call, project, tabId, done] = arguments;
     const frames = [];
     let running = true;
     const tick = (t) => { frames.push(performance.now()); if (running) requestAnimationFrame(tick); };
     requestAnimationFrame(tick);
     const longest = (from, to) => {
       let gap = 0;
       for (let i = 1; i < frames.length; i++)
         if (frames[i] >= from && frames[i - 1] <= to) gap = Math.max(gap, frames[i] - frames[i - 1]);
       return gap;
     };
     // The longest the page went without a frame from the call on: a gap
     // that began before the call counts from the call, since a loaded
     // machine may have starved the page before the work began.
     const longestSince = (start, end) => {
       let gap = 0;
       for (let i = 1; i < frames.length; i++)
         if (frames[i] >= start && frames[i - 1] <= end) gap = Math.max(gap, frames[i] - Math.max(frames[i - 1], start));
       return gap;
     };
     setTimeout(async () => {
       const start = performance.now();
       try {
         const result = await tessalineCompute[call](project, tabId);
         const end = performance.now();
         // The first frame after the end closes the last gap, also when no frame came at all meanwhile.
         requestAnimationFrame(() => (frames.push(performance.now()), requestAnimationFrame(() => {
           running = false;
           done({ ...result, pauseMs: longestSince(start, end), idlePauseMs: longest(0, start), frames: frames.length });
         })));
       } catch (e) {
         running = false;
         done({ error: String(e && e.message || e) });
       }
     }, 300);`,
    call,
    project,
    tabId,
  );
}

let isolated;
let session;
before(async () => {
  isolated = isolatedEnvironment();
  session = await launch({ env: isolated.env });
  await session.script(`const done = arguments[0], start = performance.now();
    const poll = () => (globalThis.tessalineCompute || performance.now() - start > 30000 ? done() : setTimeout(poll, 50));
    poll();`);
});
after(async () => {
  await session?.close().catch(() => {});
  isolated?.remove();
});

test('50 fill objects compile in the stitch worker while the page keeps drawing frames', async (t) => {
  // 60 mm squares: a compile of several hundred milliseconds, well above the frame gaps a loaded machine shows anyway.
  const hoop = { name: 'Test', widthMm: 650, heightMm: 350 };
  const design = squares(50, 60, hoop);
  const inWorker = await measured(session, 'planForTab', design);
  assert.equal(inWorker.error, undefined, inWorker.error);
  assert.ok(inWorker.stitchCount > 80000, `stitches: ${inWorker.stitchCount}`);
  // A second design of the same size, in the worker that now runs: no start-up.
  const warm = await measured(session, 'planForTab', squares(50, 59.5, hoop));
  // The same design compiled on the main thread holds the page for the whole compile.
  const onMain = await measured(session, 'compileOnMainThread', squares(50, 60.5, hoop));
  assert.equal(onMain.error, undefined, onMain.error);
  for (const [name, r] of [
    ['a new worker', inWorker],
    ['the running worker', warm],
  ]) {
    t.diagnostic(
      `50 fills in ${name}: ${r.ms.toFixed(0)} ms, longest frame gap ${r.pauseMs.toFixed(1)} ms ` +
        `(before it ${r.idlePauseMs.toFixed(1)} ms, ${r.frames} frames)`,
    );
  }
  t.diagnostic(`50 fills on the main thread: ${onMain.ms.toFixed(0)} ms, longest frame gap ${onMain.pauseMs.toFixed(1)} ms`);
  assert.ok(onMain.pauseMs >= onMain.ms * 0.9, 'a main-thread compile blocks the frames');
  // A running worker leaves the frames alone; a new one's start shares the
  // page with its other start-up work, so it is held to keeping the page
  // drawing for most of its own compile.
  assert.ok(warm.pauseMs < onMain.pauseMs / 2, `the running worker's compile paused the page for ${warm.pauseMs} ms`);
  assert.ok(inWorker.pauseMs < inWorker.ms / 2, `a new worker's compile paused the page for ${inWorker.pauseMs} of ${inWorker.ms} ms`);
});

test('the design at the main thread’s limit: compile times on the main thread and in the worker', async (t) => {
  // Eleven 21 mm squares: about 7,800 estimated stitches, the most fill squares the thresholds keep on the main thread.
  const boundary = squares(11, 21);
  const main = [];
  const worker = [];
  // Each run a slightly smaller square, so that no engine cache (the worker's, or the main
  // thread's with the worker's seeds) holds its stitches already.
  for (let i = 0; i < 5; i++) {
    main.push(await measured(session, 'compileOnMainThread', squares(11, 21 - 0.02 * i)));
    worker.push(await measured(session, 'compileInWorker', squares(11, 21 - 0.02 * i - 0.01)));
  }
  for (const r of [...main, ...worker]) assert.equal(r.error, undefined, r.error);
  assert.ok(Math.abs(main[0].stitchCount - worker[0].stitchCount) < main[0].stitchCount * 0.01);
  const median = (rs) => rs.map((r) => r.ms).sort((a, b) => a - b)[Math.floor(rs.length / 2)];
  const m = median(main);
  const w = median(worker);
  t.diagnostic(
    `boundary design (11 x 21 mm fills, ${main[0].stitchCount} stitches): main thread ${m.toFixed(1)} ms, ` +
      `worker ${w.toFixed(1)} ms (worker / main ${(w / m).toFixed(2)}); main-thread pause ${median(main.map((r) => ({ ms: r.pauseMs }))).toFixed(1)} ms, ` +
      `worker pause ${median(worker.map((r) => ({ ms: r.pauseMs }))).toFixed(1)} ms`,
  );
  const planned = await measured(session, 'planForTab', boundary, 'boundary');
  assert.equal(planned.stitchCount, main[0].stitchCount); // the same design through the plan provider
});
