// The stitch-file editor's whole-design move in the real application under
// Xvfb: a 100,000-stitch DST in ten colours (written by tessaline-cli from a
// plan) opened from the File menu, every block selected, then the arrow key
// moves them all by 0.5 mm. Each run is timed from the page's own key event:
// to the store's answer (the key handler returns), to the page's reactions
// (blocks to plan, statistics, outlines, the picture's buffers), and to the
// next painted frame. Target: at most 3 F, F the floor (the empty full-window
// repaint) measured first in the same run. The first two keys are printed
// apart: they also compile the code on first use.
//   node tests/e2e/player-move-bench.mjs
import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, measureFloor } from './bench-floor.mjs';
import { isolatedEnvironment, launch, repo, startPortal, until } from './harness.mjs';

const cli = join(repo, 'build/native/engine/cli/tessaline-cli');
const RUNS = Number(process.env.RUNS ?? 20);

/** 100,000 stitches in 10 colours: serpentine rows 0.08 mm apart, 2.5 mm stitches (codes: 0 stitch, 3 colour change, 5 end). */
function bigPlan() {
  const xy = [];
  const commands = [];
  const push = (x, y, cmd) => (xy.push(x, y), commands.push(cmd));
  for (let c = 0; c < 10; c++) {
    if (c > 0) push(0, c * 20, 3);
    for (let k = 0; k < 10_000; k++) {
      const row = Math.floor(k / 40);
      const t = (k % 40) * 2.5;
      push(row % 2 ? 100 - t : t, c * 20 + row * 0.08, 0);
    }
  }
  push(0, 0, 5);
  const threadOrder = Array.from({ length: 10 }, (_, i) => ({
    id: `t${i}`,
    hex: `#${((i + 1) * 0x1a2b3c).toString(16).padStart(6, '0').slice(-6)}`,
    name: `Faden ${i + 1}`,
  }));
  // The writer reads the commands; the statistics it wants are filled in roughly.
  const stats = {
    stitchCount: 100_000,
    jumpCount: 0,
    trimCount: 0,
    colorChanges: 9,
    stops: 0,
    minX: 0,
    minY: 0,
    maxX: 100,
    maxY: 200,
    threadMm: 0,
    estMinutes: 0,
  };
  return { xy, commands, meta: { threadOrder, stats } };
}

const isolated = isolatedEnvironment();
const designs = join(isolated.home, 'designs');
mkdirSync(designs);
writeFileSync(join(designs, 'plan.json'), JSON.stringify(bigPlan()));
const converted = spawnSync(cli, ['convert', join(designs, 'plan.json'), join(designs, 'gross.dst')], { encoding: 'utf8' });
if (converted.status !== 0) throw new Error(`tessaline-cli convert: ${converted.stderr}`);
const env = { ...isolated.env, GTK_USE_PORTAL: '1' };
const portal = await startPortal(isolated.home, env);
const session = await launch({ env, termsAccepted: true });
const page = (body, ...args) => session.page(body, ...args);
const click = async (selector) => session.client.elementClick(await session.element(selector));
try {
  await until('the editor', () => page(() => !!document.querySelector('[data-testid="app-frame"]')), 40000);
  portal.answer([join(designs, 'gross.dst')]);
  await click('[data-testid="menu-file"]');
  await click('.toolbar-menu-popup [data-key="open"]');
  await until('ten blocks', () => page(() => document.querySelectorAll('.lq-block-row').length === 10), 60000);
  // Every block: the first row, then Shift on the last.
  await click('.lq-block-row:first-child .num');
  const last = await session.element('.lq-block-row:last-child .num');
  await session.client.performActions([{ type: 'key', id: 'keys', actions: [{ type: 'keyDown', value: '\uE008' }] }]);
  await session.client.elementClick(last);
  await session.client.performActions([{ type: 'key', id: 'keys', actions: [{ type: 'keyUp', value: '\uE008' }] }]);
  await session.client.releaseActions();
  await until('all selected', () => page(() => document.querySelectorAll('.lq-block-row.is-selected').length === 10));

  const floor = await measureFloor(page);
  const idle = await page(`() => new Promise((done) => { const t = [];
    const f = (now) => { t.push(now); if (t.length < 60) requestAnimationFrame(f); else done(t.slice(1).map((v, i) => v - t[i])); };
    requestAnimationFrame(f); })`);
  console.log(`idle frames, the window's ceiling: ${describe(idle, floor)}`);
  const runs = [];
  // The first two keys also compile the code on first use: printed apart, not counted.
  const WARM = 2;
  for (let run = 0; run < WARM + RUNS; run++) {
    runs.push(
      await page(
        `async (run) => {
      document.activeElement?.blur();
      const key = run % 2 ? 'ArrowLeft' : 'ArrowRight';
      const t0 = performance.now();
      document.body.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
      const store = performance.now() - t0;
      await new Promise((r) => setTimeout(r, 0));
      const reactions = performance.now() - t0;
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      return { store, reactions, painted: performance.now() - t0 };
    }`,
        run,
      ),
    );
    await new Promise((r) => setTimeout(r, 150));
  }
  // Where the first keys' time goes: the store's answer, the page's reactions, the paint.
  const warm = runs
    .splice(0, WARM)
    .map(
      (r) => `${r.painted.toFixed(0)} ms = ${(r.painted / floor.median).toFixed(2)} F (store ${r.store.toFixed(0)}, reactions ${r.reactions.toFixed(0)} ms)`,
    );
  console.log(`first ${WARM} keys, to the painted frame (the code compiled on first use, not counted): ${warm.join(', ')}`);
  console.log(
    `whole-design move of 100,000 stitches, key to the store's answer: ${describe(
      runs.map((r) => r.store),
      floor,
    )}`,
  );
  console.log(
    `  to the page's reactions: ${describe(
      runs.map((r) => r.reactions),
      floor,
    )}`,
  );
  console.log(
    `  to the painted frame: ${describe(
      runs.map((r) => r.painted),
      floor,
    )} (target 3 F)`,
  );
} finally {
  await session.close().catch(() => {});
  await portal.stop();
  isolated.remove();
}
