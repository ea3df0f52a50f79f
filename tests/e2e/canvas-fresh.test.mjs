// e2e: runs alone
// The stitch canvas keeps up with the design: a heavy design (about 20,000
// stitches, computed in the worker) edited and panned at once shows the new
// stitches soon after they are computed, and a teddy appliqué whose fabric
// colour is "#fff" is drawn like any other.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { designOf, gold, object, plum, rect } from './designs.mjs';
import { repo, screenshot as shoot, until } from './harness.mjs';
import { closeCanvasSession, openCanvasSession, SHIFT } from './tools-actions.mjs';

const defaults = JSON.parse(readFileSync(join(repo, 'engine/model/engine_defaults.json'), 'utf8'));
const dense = { ...defaults.fill, underlay: 'none', spacingMm: 0.2, angleDeg: 0 };

const palette = [plum, gold];

// Twelve dense squares: heavy by their number, about 20,000 stitches in all.
const heavy = designOf(
  'Heavy',
  { name: 'Big', widthMm: 200, heightMm: 160 },
  palette,
  Array.from({ length: 12 }, (_, i) => object(`sq${i}`, i === 0 ? 'gold' : 'plum', rect(-90 + (i % 4) * 40, -60 + Math.floor(i / 4) * 40, 34, 34), dense)),
);

let run;
let t;
const screenshot = (name) => shoot(run.session, `canvas-fresh-${name}`);
const layer = () => t.page('() => tessalineCanvas.layer()');
const frames = (n = 3) =>
  run.session.script(`const done = arguments[0]; let k = ${n}; const f = () => (--k ? requestAnimationFrame(f) : done()); requestAnimationFrame(f);`);
async function pixelsAt(x0, y0, x1, y1) {
  const v = (await t.view()).viewport;
  return t.page(
    'async (a, b, c, d) => (await tessalineCanvas.rest(), tessalineCanvas.pixels(a, b, c, d))',
    x0 * v.scale + v.tx,
    y0 * v.scale + v.ty,
    (x1 - x0) * v.scale,
    (y1 - y0) * v.scale,
  );
}
const stitchesReady = () =>
  until(
    'the stitches',
    async () => {
      const [v, l] = await Promise.all([t.view(), layer()]);
      return v.workBusy === null && l && l.setCount > 0 && l;
    },
    60000,
  );

before(async () => {
  run = await openCanvasSession(heavy);
  t = run.t;
  await t.page('() => tessalineCanvas.setLiveCalc(true)');
});
after(() => closeCanvasSession(run));

describe('a heavy design', () => {
  test('edited and panned while its stitches compute, it shows the new stitches within a second of the compile', async () => {
    const ready = await stitchesReady();
    assert.ok(ready.setCount > 18000, `about 20,000 stitches: ${ready.setCount}`);
    await frames();
    // The gold square is the first, top left at (-90, -60).
    const gold = await pixelsAt(-85, -58, -60, -52);
    assert.ok(gold.covered > 0.8, `the gold square is stitched: ${JSON.stringify(gold)} of ${ready.setCount}`);
    assert.ok((await pixelsAt(-85, -24, -60, -21)).covered < 0.05, 'the gap below it is bare');
    await t.page('() => tessalineCanvas.setTool("select")');
    // Every square moves, so all of them are computed again, in the worker.
    await t.page(
      '(ids) => tessalineCanvas.select(ids)',
      heavy.objects.map((o) => o.id),
    );
    const before = (await layer()).setCount;
    // A middle-button pan from the page as soon as the worker starts computing: the pan must move the view while
    // the stitches are still being computed. Sent from the page rather than through the driver, whose round trips
    // can outlast the whole compute on a fast machine.
    await t.page(`() => { globalThis.panWhileComputing = false; let panned = false;
      globalThis.panWatch = setInterval(() => {
        const v = tessalineCanvas.view();
        if (v.workBusy !== 'compute' || panned) return;
        panned = true;
        const frame = document.querySelector('.lq-canvas-frame');
        const r = frame.getBoundingClientRect();
        const at = (type, dx, buttons) => frame.dispatchEvent(new PointerEvent(type, { bubbles: true, pointerId: 1, pointerType: 'mouse', isPrimary: true,
          button: type === 'pointermove' ? -1 : 1, buttons, clientX: r.left + r.width / 2 + dx, clientY: r.top + r.height / 2 + dx / 2 }));
        at('pointerdown', 0, 4); at('pointermove', 15, 4); at('pointermove', 30, 4); at('pointerup', 30, 0);
        const after = tessalineCanvas.view();
        globalThis.panWhileComputing = after.workBusy === 'compute' && after.viewport.tx !== v.viewport.tx;
      }, 2); }`);
    // Shift+Down twice moves them 10 mm down, the gold one over the gap below it. The second press comes
    // 200 ms after the first and starts the stitches afresh, so the panned view rests (and is drawn whole,
    // from the stitches before the edit) while they are still being computed.
    await run.session.client.performActions([
      {
        type: 'key',
        id: 'keys',
        actions: [
          { type: 'keyDown', value: SHIFT },
          { type: 'keyDown', value: '\uE015' },
          { type: 'keyUp', value: '\uE015' },
          { type: 'pause', duration: 200 },
          { type: 'keyDown', value: '\uE015' },
          { type: 'keyUp', value: '\uE015' },
          { type: 'keyUp', value: SHIFT },
        ],
      },
    ]);
    await run.session.client.releaseActions();
    // Timed in the page: from the moment the stitches are computed until the moved square shows at its new place.
    const shownAfterMs = await t.page(`async () => {
      const frame = () => new Promise((r) => requestAnimationFrame(r));
      const at = (x0, y0, x1, y1) => { const v = tessalineCanvas.view().viewport;
        return tessalineCanvas.pixels(x0 * v.scale + v.tx, y0 * v.scale + v.ty, (x1 - x0) * v.scale, (y1 - y0) * v.scale).covered; };
      for (let i = 0; i < 3600 && tessalineCanvas.view().workBusy !== null; i++) await frame();
      const computed = performance.now();
      const uploads = tessalineCanvas.layer().renderer.uploads;
      let uploaded = null;
      while (performance.now() - computed < 5000) {
        if (uploaded === null && tessalineCanvas.layer().renderer.uploads !== uploads) uploaded = performance.now() - computed;
        if (at(-85, -24, -60, -21) > 0.8 && at(-85, -58, -60, -52) < 0.05) return { shown: performance.now() - computed, uploaded };
        await frame();
      }
      return { shown: null, uploaded };
    }`);
    assert.ok(
      shownAfterMs.shown !== null && shownAfterMs.shown <= 1000,
      `the moved square shows within a second of the compile: ${JSON.stringify(shownAfterMs)} ms`,
    );
    assert.equal(
      await t.page('() => (clearInterval(globalThis.panWatch), globalThis.panWhileComputing)'),
      true,
      'the view moved while the stitches were computing',
    );
    assert.ok((await layer()).setCount >= before - 10);
    await screenshot('moved-and-panned');
  });
});

describe('a teddy fabric in a short hex colour', () => {
  test('is drawn, and the stitches with it', async () => {
    const teddy = { ...defaults.applique, fabric: 'teddy', fabricHex: '#fff' };
    await t.page(
      '(p) => tessalineCanvas.load(p)',
      designOf('Teddy', { name: 'Test', widthMm: 100, heightMm: 100 }, palette, [object('patch', 'plum', rect(-30, -25, 60, 50), teddy)]),
    );
    await until('the teddy design', async () => (await t.view()).stitchPictureIds === 'patch', 20000);
    await stitchesReady();
    await frames();
    const l = await layer();
    assert.equal(l.active, 'live');
    assert.ok(l.renderer, 'the thread renderer is still there');
    const inside = await pixelsAt(-15, -10, 15, 10);
    assert.ok(inside.covered > 0.95 && Math.min(...inside.mean) > 150, `the white teddy fabric fills the patch: ${JSON.stringify(inside)}`);
    assert.ok(inside.spread > 2, `the fur shows: ${inside.spread}`);
    await screenshot('teddy-fff');
  });
});
