// The stitch canvas in the real application: a design loaded through the
// page's WebDriver-only canvas hook (web/editor/canvas/canvasAutomation.ts)
// lies in the hoop as thread; the user zooms with the wheel, pans with Space
// and drag, fits with 0 and F, rotates, dims, darkens and turns the stitch
// view off and on; the renderer's pixels are read back from the page.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { designOf, gold, line, object, plum, rect, running, teal } from './designs.mjs';
import { isolatedEnvironment, launch, repo, screenshot as shoot, until } from './harness.mjs';
import { decodePng, encodePng } from './png.mjs';

const defaults = JSON.parse(readFileSync(join(repo, 'engine/model/engine_defaults.json'), 'utf8'));
const fill = { ...defaults.fill, underlay: 'none', angleDeg: 30 };

const design = designOf(
  'Canvas',
  { name: 'Test', widthMm: 100, heightMm: 100 },
  [plum, gold, teal],
  [
    object('plum-fill', 'plum', rect(-40, -30, 35, 30), fill),
    object('gold-fill', 'gold', rect(5, -30, 35, 30), { ...fill, angleDeg: 120 }),
    object('teal-run', 'teal', line([-40, 20], [-10, 35], [20, 15], [40, 30]), running),
  ],
);

let isolated;
let session;
let frame; // the canvas frame's rectangle in the viewport

const canvas = (expr, ...args) =>
  session.script(
    `const done = arguments[arguments.length - 1];
  Promise.resolve((${expr})(...Array.from(arguments).slice(0, -1))).then(done, (e) => done({ error: String(e && e.message || e) }));`,
    ...args,
  );
const view = () => canvas('() => tessalineCanvas.view()');
const layer = () => canvas('() => tessalineCanvas.layer()');
const frames = (n = 3) =>
  session.script(`const done = arguments[0]; let k = ${n}; const f = () => (--k ? requestAnimationFrame(f) : done()); requestAnimationFrame(f);`);

const screenshot = (name) => shoot(session, `canvas-${name}`);

const click = async (testId) => {
  const el = await session.client.findElement('css selector', `[data-testid="${testId}"]`);
  await session.client.elementClick(Object.values(el)[0]);
};
const stitchesReady = () =>
  until('the stitches', async () => {
    const [v, l] = await Promise.all([view(), layer()]);
    return v.workBusy === null && l && l.setCount > 0 && l;
  });
/** Mean colour and covered share of a design rectangle (mm) on the shown stitch canvas. */
async function pixelsAt(x0, y0, x1, y1) {
  const v = (await view()).viewport;
  return canvas(
    'async (a, b, c, d) => (await tessalineCanvas.rest(), tessalineCanvas.pixels(a, b, c, d))',
    x0 * v.scale + v.tx,
    y0 * v.scale + v.ty,
    (x1 - x0) * v.scale,
    (y1 - y0) * v.scale,
  );
}

before(async () => {
  isolated = isolatedEnvironment();
  session = await launch({ env: isolated.env, termsAccepted: true });
  await until('the canvas hook', () => session.script(`arguments[0](!!globalThis.tessalineCanvas && !!document.querySelector('.lq-canvas-frame'))`), 40000);
  await canvas('(p) => tessalineCanvas.load(p)', design);
  await stitchesReady();
  frame = await session.script(
    `const r = document.querySelector('.lq-canvas-frame').getBoundingClientRect(); arguments[0]({ x: r.left, y: r.top, w: r.width, h: r.height });`,
  );
});
after(async () => {
  await session?.close().catch(() => {});
  isolated?.remove();
});

describe('the design on the canvas', () => {
  test('fill and running objects lie in the hoop as thread in their colours', async () => {
    const l = await layer();
    assert.equal(l.active, 'live', 'the WebGL canvas draws');
    assert.equal((await view()).stitchPictureIds, 'plum-fill\ngold-fill\nteal-run');
    await frames();
    const plum = await pixelsAt(-35, -25, -10, -5);
    const gold = await pixelsAt(10, -25, 35, -5);
    const empty = await pixelsAt(-48, 5, -42, 12);
    assert.ok(plum.covered > 0.8, `plum covered ${plum.covered}`);
    assert.ok(plum.mean[2] > plum.mean[1] && plum.mean[0] > plum.mean[1], `plum reads purple: ${plum.mean}`);
    assert.ok(gold.mean[0] > gold.mean[2] + 40, `gold reads gold: ${gold.mean}`);
    assert.equal(empty.covered, 0);
    await screenshot('thread');
  });

  test('the wheel zooms about the pointer', async () => {
    const before = (await view()).viewport;
    const px = { x: Math.round(frame.x + frame.w * 0.3), y: Math.round(frame.y + frame.h * 0.4) };
    const local = { x: px.x - frame.x, y: px.y - frame.y };
    const under = { x: (local.x - before.tx) / before.scale, y: (local.y - before.ty) / before.scale };
    // No Release Actions after a scroll: here it would send the inverse wheel event.
    await session.client.performActions([
      { type: 'wheel', id: 'wheel', actions: [{ type: 'scroll', x: px.x, y: px.y, deltaX: 0, deltaY: -240, duration: 0, origin: 'viewport' }] },
    ]);
    const zoomed = await until('the zoom', async () => {
      const v = await view();
      return v.viewport.scale > before.scale * 1.2 && v;
    });
    const v = zoomed.viewport;
    assert.ok(zoomed.userView);
    assert.ok(Math.abs((local.x - v.tx) / v.scale - under.x) < 0.05 && Math.abs((local.y - v.ty) / v.scale - under.y) < 0.05, 'the pointed design point stays');
    await stitchesReady();
    await frames();
    await screenshot('zoomed');
  });

  test('Space and drag pan; 0 fits everything, F the selection', async () => {
    const before = (await view()).viewport;
    const start = { x: Math.round(frame.x + frame.w / 2), y: Math.round(frame.y + frame.h / 2) };
    await session.client.performActions([
      {
        type: 'key',
        id: 'keys',
        actions: [
          { type: 'keyDown', value: '\uE00D' },
          { type: 'pause', duration: 0 },
          { type: 'pause', duration: 0 },
          { type: 'pause', duration: 0 },
          { type: 'keyUp', value: '\uE00D' },
        ],
      },
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', x: start.x, y: start.y, origin: 'viewport', duration: 0 },
          { type: 'pointerDown', button: 0 },
          { type: 'pointerMove', x: start.x + 90, y: start.y - 40, origin: 'viewport', duration: 200 },
          { type: 'pointerUp', button: 0 },
          { type: 'pause', duration: 0 },
        ],
      },
    ]);
    const panned = (await view()).viewport;
    assert.ok(
      Math.abs(panned.tx - before.tx - 90) < 2 && Math.abs(panned.ty - before.ty + 40) < 2,
      `panned by ${panned.tx - before.tx}, ${panned.ty - before.ty}`,
    );
    assert.equal(panned.scale, before.scale);

    await session.client.performActions([
      {
        type: 'key',
        id: 'keys',
        actions: [
          { type: 'keyDown', value: '0' },
          { type: 'keyUp', value: '0' },
        ],
      },
    ]);
    const fitted = await view();
    assert.equal(fitted.userView, false);
    assert.ok(Math.abs(fitted.viewport.scale - fitted.fitScale) < 1e-9, 'the hoop holds everything: the fit is the hoop fit');

    await canvas('() => tessalineCanvas.select(["gold-fill"])');
    await session.client.performActions([
      {
        type: 'key',
        id: 'keys',
        actions: [
          { type: 'keyDown', value: 'f' },
          { type: 'keyUp', value: 'f' },
        ],
      },
    ]);
    const selection = await view();
    assert.ok(selection.userView && selection.viewport.scale > fitted.viewport.scale * 1.5, 'F zooms to the gold fill');
    const centre = { x: (frame.w / 2 - selection.viewport.tx) / selection.viewport.scale, y: (frame.h / 2 - selection.viewport.ty) / selection.viewport.scale };
    assert.ok(Math.abs(centre.x - 22.5) < 0.5 && Math.abs(centre.y + 15) < 0.5, `centred on the fill: ${JSON.stringify(centre)}`);
    await stitchesReady();
    await frames();
    await screenshot('fit-selection');
    await click('view-fit');
  });

  test('while a pan or a wheel zoom moves the view the kept picture moves; once it rests, the picture is a fresh draw to the pixel', async () => {
    // Each gesture is sent from the page, one step a frame: a middle-button drag, then wheel steps about a point.
    const gestures = [
      [
        'a pan',
        `const at = (type, i, buttons) => el.dispatchEvent(new PointerEvent(type, { pointerId: 9, pointerType: 'mouse', button: type === 'pointermove' ? -1 : 1,
           buttons, clientX: x + 7 * i, clientY: y - 3 * i, bubbles: true }));
         at('pointerdown', 0, 4); for (let i = 1; i <= 12; i++) { at('pointermove', i, 4); await frame(); } at('pointerup', 12, 0);`,
      ],
      [
        'a wheel zoom',
        `for (let i = 0; i < 12; i++) { el.dispatchEvent(new WheelEvent('wheel', { deltaY: i < 8 ? -40 : 25, clientX: x + 30, clientY: y - 20, bubbles: true, cancelable: true })); await frame(); }`,
      ],
    ];
    for (const [what, send] of gestures) {
      const result = await canvas(`async () => {
        const frame = () => new Promise((r) => requestAnimationFrame(r));
        const el = document.querySelector('.lq-canvas-frame');
        const r = el.getBoundingClientRect();
        const x = r.left + r.width / 2, y = r.top + r.height / 2;
        const hash = () => { const c = [...document.querySelectorAll('canvas.lq-stitch-canvas')].find((e) => e.style.display !== 'none');
          const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data; let h = 0;
          for (let i = 0; i < d.length; i++) h = (Math.imul(h, 31) + d[i]) | 0; return h; };
        await tessalineCanvas.rest();
        const before = tessalineCanvas.view().viewport;
        tessalineRenderer.profile(true);
        ${send}
        const work = performance.getEntriesByType('measure').map((m) => m.name);
        tessalineRenderer.profile(false);
        const moved = tessalineCanvas.view().viewport;
        await tessalineCanvas.rest();
        const rested = hash();
        tessalineCanvas.redrawFully();
        await frame(); await frame();
        return { before, moved, movedFrames: work.filter((n) => n === 'canvas: moved frame').length,
          wholeDraws: work.filter((n) => n === 'canvas: whole draw').length, rested, fresh: hash() };
      }`);
      assert.ok(result.moved.tx !== result.before.tx || result.moved.scale !== result.before.scale, `${what} moves the view: ${JSON.stringify(result)}`);
      assert.ok(result.movedFrames >= 6 && result.wholeDraws === 0, `${what} shows the kept picture moved, with no whole draw: ${JSON.stringify(result)}`);
      assert.equal(result.rested, result.fresh, `after ${what}, the resting picture equals a fresh draw`);
    }
    await click('view-fit');
  });

  test('a spread preview draws the moved stitches at their new place; a problem is pinged', async () => {
    await canvas('() => tessalineCanvas.select(["plum-fill", "gold-fill"])');
    const before = await pixelsAt(-46, -25, -41, -5);
    assert.equal(before.covered, 0, 'left of the plum fill is bare');
    const percent = await canvas('() => tessalineCanvas.spread(40)');
    assert.ok(percent > 0, `the spread moves: ${percent}`);
    await until('the spread preview', () =>
      session.script(`arguments[0](document.querySelector('.lq-stitch-canvas[data-renderer="webgl"]')?.dataset.spreadPreview === 'true')`),
    );
    await frames();
    const moved = await pixelsAt(-46, -25, -41, -5);
    assert.ok(moved.covered > 0.5, `the plum fill moved left: ${moved.covered}`);
    assert.ok(moved.mean[2] > moved.mean[1], 'in its purple');
    await screenshot('spread-preview');
    await canvas('() => tessalineCanvas.spread(null)');
    await until('the preview ends', () =>
      session.script(`arguments[0](document.querySelector('.lq-stitch-canvas[data-renderer="webgl"]')?.dataset.spreadPreview === undefined)`),
    );
    await frames();
    assert.equal((await pixelsAt(-46, -25, -41, -5)).covered, 0, 'back in place');
    await canvas('() => tessalineCanvas.select([])');

    await canvas('() => tessalineCanvas.showProblem(20, -15)');
    const ping = await until('the problem ping', () =>
      session.script(
        `const r = document.querySelector('.lq-problem-ping')?.getBoundingClientRect(); arguments[0](r && { x: r.left + r.width / 2, y: r.top + r.height / 2 })`,
      ),
    );
    const v = (await view()).viewport;
    assert.ok(Math.abs(ping.x - frame.x - (20 * v.scale + v.tx)) < 2 && Math.abs(ping.y - frame.y - (-15 * v.scale + v.ty)) < 2, 'at the problem');
    await screenshot('problem-ping');
    await until('the ping to end', async () => !(await session.script(`arguments[0](!!document.querySelector('.lq-problem-ping'))`)), 4000);

    // Zoomed in on the gold fill, a problem at the running line is brought into view at the same zoom.
    await canvas('() => tessalineCanvas.select(["gold-fill"])');
    await session.client.performActions([
      {
        type: 'key',
        id: 'keys',
        actions: [
          { type: 'keyDown', value: 'f' },
          { type: 'keyUp', value: 'f' },
        ],
      },
    ]);
    const zoomed = (await view()).viewport;
    await canvas('() => tessalineCanvas.showProblem(-35, 30)');
    const centred = await until('the problem in view', async () => {
      const c = (await view()).viewport;
      return c.tx !== zoomed.tx && c;
    });
    assert.equal(centred.scale, zoomed.scale, 'at the same zoom');
    assert.ok(
      Math.abs(-35 * centred.scale + centred.tx - frame.w / 2) < 1 && Math.abs(30 * centred.scale + centred.ty - frame.h / 2) < 1,
      'the problem in the middle',
    );
    await until('its ping', () => session.script(`arguments[0](!!document.querySelector('.lq-problem-ping'))`));
    await stitchesReady();
    await frames();
    await screenshot('problem-into-view');
    await canvas('() => tessalineCanvas.select([])');
    await click('view-fit');
  });

  test('a hovering pen shows its dot over the canvas until it leaves', async () => {
    const at = { x: Math.round(frame.x + frame.w * 0.6), y: Math.round(frame.y + frame.h * 0.5) };
    const pen = (actions) => session.client.performActions([{ type: 'pointer', id: 'pen', parameters: { pointerType: 'pen' }, actions }]);
    await pen([
      { type: 'pointerMove', origin: 'viewport', duration: 0, x: at.x, y: at.y },
      { type: 'pointerMove', origin: 'viewport', duration: 100, x: at.x + 10, y: at.y + 5 },
    ]);
    const dot = await until(
      'the pen hover dot',
      () =>
        session.script(
          `const r = document.querySelector('.lq-pen-hover-dot')?.getBoundingClientRect(); arguments[0](r && { x: r.left + r.width / 2, y: r.top + r.height / 2 })`,
        ),
      5000,
    );
    assert.ok(Math.abs(dot.x - at.x - 10) < 2 && Math.abs(dot.y - at.y - 5) < 2, `the dot under the pen: ${JSON.stringify(dot)}`);
    await screenshot('pen-hover');
    await pen([{ type: 'pointerMove', origin: 'viewport', duration: 50, x: Math.round(frame.x + frame.w + 60), y: at.y }]);
    await until('the dot to hide', async () => !(await session.script(`arguments[0](!!document.querySelector('.lq-pen-hover-dot'))`)), 5000);
    await session.client.releaseActions();
  });

  test('rotate, dim, dark and the stitch view switch', async () => {
    await click('view-rotate');
    assert.equal((await view()).rotationQuarters, 3);
    await stitchesReady();
    await frames();
    await screenshot('rotated');
    await click('view-rotate');
    await click('view-rotate');
    await click('view-rotate');
    assert.equal((await view()).rotationQuarters, 0);

    await click('view-dim');
    let v = await view();
    assert.equal(v.dimObjects, true);
    assert.equal(v.stitchView, false, 'dimming turns the stitch view off');
    assert.equal(await session.script(`arguments[0](getComputedStyle(document.querySelector('.lq-stitch-layer')).display)`), 'none');
    await screenshot('dimmed');

    await click('view-stitches');
    v = await view();
    assert.equal(v.stitchView, true);
    assert.equal(v.dimObjects, false);
    await click('view-dark');
    assert.equal((await view()).darkCanvas, true);
    await stitchesReady();
    await frames();
    await screenshot('dark');

    await click('view-stitches');
    assert.equal((await view()).stitchView, false);
    await screenshot('stitches-off');
    await click('view-stitches');
    await click('view-dark');
    await stitchesReady();
  });
});

describe('the position-compensated plan', () => {
  const toggle = async (label) => {
    // The switch's track lies over its (transparent) checkbox: a person clicks the track.
    const el = await session.client.findElement('css selector', `label.switch-control:has(> input[role="switch"][aria-label="${label}"]) .switch-track`);
    await session.client.elementClick(Object.values(el)[0]);
  };

  test('draws on the position canvas; the comparison switch lays the drawn outlines and shift arrows over it', async () => {
    await click('rail-design');
    await toggle('Use position compensation');
    const positionCanvas = () => session.script(`arguments[0](document.querySelector('canvas[data-position-plan]')?.dataset.positionRenderer ?? null)`);
    await until('the position plan', async () => (await positionCanvas()) === 'webgl', 60000);
    assert.equal((await layer()).active, 'position');
    await frames();
    const plum = await pixelsAt(-35, -25, -10, -5);
    assert.equal(plum.renderer, 'position');
    assert.ok(plum.covered > 0.8, `the compensated plum fill is drawn: ${plum.covered}`);
    // Zooming redraws the compensated plan without uploading it again.
    const uploads = (await layer()).renderer.uploads;
    const middle = { x: Math.round(frame.x + frame.w / 2), y: Math.round(frame.y + frame.h / 2) };
    await session.client.performActions([
      { type: 'wheel', id: 'wheel', actions: [{ type: 'scroll', x: middle.x, y: middle.y, deltaX: 0, deltaY: -120, duration: 0, origin: 'viewport' }] },
    ]);
    await frames();
    assert.equal((await layer()).renderer.uploads, uploads, 'an unchanged plan is uploaded once');
    assert.equal(await canvas('() => tessalineCanvas.comparisonPixels()'), null, 'no comparison while its switch is off');
    await toggle('Show comparison');
    const overlay = await until('the comparison', () => canvas('() => tessalineCanvas.comparisonPixels()'));
    assert.ok(overlay.purple > 500 && overlay.purple / overlay.covered > 0.5, `outlines in the comparison colour: ${JSON.stringify(overlay)}`);
    await screenshot('position-comparison');
    await toggle('Show comparison');
    await toggle('Use position compensation');
    await until('the live canvas again', async () => (await layer()).active === 'live');
    await stitchesReady();
  });
});

describe('the thread renderer in this webview', () => {
  const probe = (name) => canvas('(n) => tessalineRenderer.probe(n)', name);

  // The stored picture is the renderer's own output; TESSALINE_WRITE_LOOK=1 writes it anew when the look is meant to change.
  test('the thread look of a small design at four zooms is the stored picture, to the pixel', async () => {
    const look = await probe('look');
    const rows = Buffer.from(look.rgba, 'base64');
    // The drawing buffer's rows run bottom up within each zoom's square.
    const pixels = Buffer.alloc(rows.length);
    const stride = look.width * 4;
    for (let y = 0; y < look.height; y++) {
      const square = Math.floor(y / look.width);
      const from = square * look.width + (look.width - 1 - (y % look.width));
      rows.copy(pixels, y * stride, from * stride, (from + 1) * stride);
    }
    const file = join(repo, 'tests/data/render/thread-look.png');
    if (process.env.TESSALINE_WRITE_LOOK === '1') writeFileSync(file, encodePng(look.width, look.height, 4, pixels));
    const stored = decodePng(readFileSync(file));
    assert.deepEqual([stored.width, stored.height, stored.channels], [look.width, look.height, 4]);
    let differing = 0;
    let largest = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      const d = Math.max(...[0, 1, 2, 3].map((c) => Math.abs(pixels[i + c] - stored.pixels[i + c])));
      if (d > 0) differing += 1;
      largest = Math.max(largest, d);
    }
    assert.ok(
      pixels.some((v, i) => i % 4 === 3 && v > 0),
      'the design is drawn',
    );
    assert.equal(differing, 0, `${differing} of ${pixels.length / 4} pixels differ from the stored look, by up to ${largest}`);
  });

  test('thin threads keep 1.15 px and fade; a zero-length segment is a round dot; an empty set draws nothing', async () => {
    const thin = await probe('thin');
    // 0.4 px wide at 1 px/mm: drawn 1.15 px wide at about 0.35 of the alpha of a full-width thread.
    assert.ok(thin.thinRows >= 1 && thin.thinRows <= 3, `thin rows ${thin.thinRows}`);
    assert.ok(thin.thinAlpha > 0 && thin.thinAlpha < thin.fullAlpha * 0.6, `thin alpha ${thin.thinAlpha} vs ${thin.fullAlpha}`);
    const dot = await probe('dot');
    assert.ok(dot.width > 8 && Math.abs(dot.width - dot.height) <= 3, `dot ${dot.width} x ${dot.height}`);
    const empty = await probe('empty');
    assert.deepEqual(empty, { nonePixels: 0, rangePixels: 0 });
    // A thread just beyond the canvas's edge is not left out of the draw where it reaches onto the canvas.
    const edge = await probe('edge');
    assert.ok(edge.topRows >= 1 && edge.leftCols >= 1, `edge threads: ${edge.topRows} rows, ${edge.leftCols} columns`);
  });

  test('jitter and twist stay with the stitches when panning and zooming', async (t) => {
    const pan = await probe('pan');
    assert.equal(pan.differing, 0, `${pan.differing} of ${pan.compared} pixels differ after a pan by whole pixels`);
    const { a, b } = await probe('zoom');
    const mean = (v) => v.reduce((s, x) => s + x, 0) / v.length;
    const [ma, mb] = [mean(a), mean(b)];
    let num = 0,
      da = 0,
      db = 0;
    for (let i = 0; i < a.length; i++) {
      num += (a[i] - ma) * (b[i] - mb);
      da += (a[i] - ma) ** 2;
      db += (b[i] - mb) ** 2;
    }
    const r = num / Math.sqrt(da * db);
    t.diagnostic(`brightness at the same design places at 11 and 14 px/mm: r = ${r.toFixed(3)}`);
    assert.ok(r > 0.3, `brightness at the same design places correlates across zoom: r = ${r.toFixed(3)}`);
  });

  test('dense fills at 0.3 mm rows: white peaks near 1.05 and clips in about 1 % of a fill, purple averages about 62 of 255', async (t) => {
    const zooms = await probe('brightness');
    for (const z of zooms)
      t.diagnostic(
        `${z.scale} px/mm: white peak ${z.whitePeak.toFixed(3)}, clipped ${(z.whiteClipped * 100).toFixed(2)} %; purple mean ${z.purpleMean.toFixed(1)} of 255, channels ${z.purple.map((c) => c.toFixed(0))}`,
      );
    for (const z of zooms) {
      // Once fibres show (from 30 px per mm on), the twist's crests spark above it.
      if (z.scale <= 30) assert.ok(z.whitePeak > 1.0 && z.whitePeak < 1.1, `white peaks near 1.05 at ${z.scale} px/mm: ${z.whitePeak}`);
      assert.ok(z.whiteClipped < 0.04, `only white's highlights clip at ${z.scale} px/mm: ${z.whiteClipped}`);
      // The ply shading deepens as the twist fades in, so a zoomed-out fill reads a little lighter.
      assert.ok(Math.abs(z.purpleMean - 62) < 10, `purple mean at ${z.scale} px/mm: ${z.purpleMean}`);
      assert.ok(z.purple[0] > z.purple[1] + 40 && z.purple[2] > z.purple[1] + 40, `purple stays purple at ${z.scale} px/mm`);
    }
    // With the twist fully shown (12 px per mm): the figures of the thread look.
    const full = zooms.find((z) => z.scale === 12);
    assert.ok(full.whiteClipped > 0.003 && full.whiteClipped < 0.02, `white clipped ${full.whiteClipped}`);
    assert.ok(Math.abs(full.purpleMean - 62) < 3, `purple mean ${full.purpleMean}`);
  });

  test('each construction failure answers its message', async () => {
    const { answers, expected } = await probe('failures');
    assert.deepEqual(answers, expected);
  });

  /** A new renderer in place of the current one; contexts the probes lost may take a moment to be freed. */
  const rebuilt = () =>
    until(
      'a rebuilt renderer',
      async () => {
        await canvas('() => tessalineCanvas.rebuildRenderer()');
        return (await layer()).active === 'live';
      },
      10000,
    );

  test('failures fall back to 2D; a lost context continues in 2D at once and a restore builds a new renderer', async () => {
    // The probes above made and lost many WebGL contexts; the webview may have taken the canvas's own.
    await rebuilt();
    // The new renderer uploads the set at its first frame.
    await frames();
    const uploads = (await layer()).renderer.uploads;
    await canvas('() => tessalineCanvas.redrawFully()');
    await frames();
    assert.equal((await layer()).renderer.uploads, uploads, 'an identical set is never uploaded twice');

    await canvas('() => tessalineRenderer.breakMethod("drawArraysInstanced")');
    await canvas('() => tessalineCanvas.redrawFully()');
    await until('the 2D canvas after a draw failure', async () => (await layer()).active === 'twoD');
    await canvas('() => tessalineRenderer.heal()');
    await rebuilt();

    // The same design loaded again is a new set, which the renderer must upload.
    await canvas('() => tessalineRenderer.breakMethod("bufferData")');
    await canvas('(p) => tessalineCanvas.load(p)', design);
    await until('the 2D canvas after an upload failure', async () => (await layer()).active === 'twoD');
    await canvas('() => tessalineRenderer.heal()');
    await stitchesReady();
    await rebuilt();

    await canvas('() => tessalineRenderer.breakMethod("createProgram")');
    await canvas('() => tessalineCanvas.rebuildRenderer()');
    assert.equal((await layer()).active, 'twoD', 'a construction failure draws in 2D');
    await frames();
    const twoD = await pixelsAt(-35, -25, -10, -5);
    assert.equal(twoD.renderer, '2d');
    assert.ok(twoD.covered > 0.5, `the 2D look draws the fill: ${twoD.covered}`);
    await screenshot('fallback-2d');
    await canvas('() => tessalineRenderer.heal()');
    await rebuilt();

    const before = (await layer()).renderer.id;
    assert.equal(await canvas('() => tessalineCanvas.loseContext()'), true);
    await until('2D after the context loss', async () => (await layer()).active === 'twoD', 5000);
    await canvas('() => tessalineCanvas.restoreContext()');
    const restored = await until(
      'a new renderer after the restore',
      async () => {
        const l = await layer();
        return l.active === 'live' && l.renderer && l.renderer.id !== before && l;
      },
      10000,
    );
    assert.ok(restored.renderer.id > before);
    await frames();
    assert.ok((await pixelsAt(-35, -25, -10, -5)).covered > 0.8);
  });
});

describe('a textured appliqué between two fills', () => {
  const waffle = { ...defaults.applique, fabric: 'waffle', fabricHex: '#4fb0e0' };
  const layered = {
    ...design,
    objects: [
      object('plum-under', 'plum', rect(-40, -20, 40, 40), fill),
      object('fabric', 'teal', rect(-20, -15, 40, 30), waffle),
      object('gold-over', 'gold', rect(0, -20, 40, 40), { ...fill, angleDeg: 120 }),
    ],
  };

  test('its fabric lies over the first fill and under the second', async () => {
    await canvas('(p) => tessalineCanvas.load(p)', layered);
    await until('the layered design', async () => (await view()).stitchPictureIds === 'plum-under\nfabric\ngold-over');
    await stitchesReady();
    await frames();
    const plum = await pixelsAt(-38, -10, -24, 10);
    const onPlum = await pixelsAt(-16, -10, -4, 10);
    const underGold = await pixelsAt(4, -10, 16, 10);
    assert.ok(plum.mean[1] < plum.mean[0] - 20 && plum.mean[1] < plum.mean[2] - 20, `the first fill alone reads plum: ${plum.mean}`);
    assert.ok(onPlum.covered > 0.99 && onPlum.mean[2] > onPlum.mean[0] + 60 && onPlum.mean[1] > 120, `the fabric covers the first fill: ${onPlum.mean}`);
    assert.ok(onPlum.spread > 4, `the waffle's cells show: brightness spread ${onPlum.spread}`);
    assert.ok(underGold.mean[0] > underGold.mean[2] + 60, `the second fill covers the fabric: ${underGold.mean}`);
    await screenshot('applique-layers');
  });
});
