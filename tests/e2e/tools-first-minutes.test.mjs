// What a new user meets first on the canvas, done as they do it: every shape
// of the tool rail's flyout picked and dragged out, a square intersected with
// a line from the rail, a right click in a view turned by 90 degrees, the
// finger switch with a finger that then selects and moves an object and a
// second finger held as Shift while a rectangle is drawn, a freehand stroke drawn in thread that stays on screen until its stitches
// show, and a move that carries the object's stitches along.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { designOf, fill, line, object, plum, rect, running, teal } from './designs.mjs';
import { screenshot as shoot, until } from './harness.mjs';
import { closeCanvasSession, openCanvasSession } from './tools-actions.mjs';

const SHAPES = [
  'rect',
  'roundRect',
  'ellipse',
  'diamond',
  'triangle',
  'trapezoid',
  'polygon',
  'pie',
  'star',
  'donut',
  'moon',
  'heart',
  'cross',
  'arrow',
  'drop',
  'cloud',
  'bubble',
  'flower',
];

const design = (objects) => designOf('First minutes', { name: 'Test', widthMm: 130, heightMm: 100 }, [plum, teal], objects);

let run;
let t;
const screenshot = (name) => shoot(run.session, `first-minutes-${name}`);
const byId = (d, id) => d.objects.find((o) => o.id === id);

before(async () => {
  run = await openCanvasSession(design([]));
  t = run.t;
});
after(() => closeCanvasSession(run));

describe('the shape flyout', () => {
  test('each of the 18 shapes, picked in the flyout and dragged out, draws itself', async () => {
    for (const [i, shape] of SHAPES.entries()) {
      await t.clickOn('.tool-rail [data-help="shape"]');
      await t.clickOn(`.shape-flyout [data-shape="${shape}"]`);
      const col = i % 6,
        row = Math.floor(i / 6);
      const x = -41 + col * 17.8,
        y = -45 + row * 30;
      // Clear of the flyout, and wider than tall, so that the trapezoid's slanted sides leave it a top edge.
      await t.gesture([await t.px(x, y), await t.px(x + 16, y + 14)]);
    }
    const d = await t.designNow();
    assert.equal(d.objects.length, 18, `one object per shape: ${d.objects.map((o) => o.name)}`);
    const drawn = d.objects.map((o) => o.shape ?? (o.name.startsWith('Rectangle') ? 'rect' : o.name.startsWith('Ellipse') ? 'ellipse' : o.name));
    assert.deepEqual(drawn, SHAPES);
    // The flyout open beside the drawn shapes: each outline is its icon's.
    await t.clickOn('.tool-rail [data-help="shape"]');
    await screenshot('all-shapes');
    await t.clickOn('.tool-rail [data-help="shape"]');
  });
});

describe('booleans of the rail', () => {
  test('a square intersected with a straight line keeps both and says the result would be empty', async () => {
    await t.page(
      '(p) => tessalineCanvas.load(p)',
      design([object('Square', 'teal', rect(-20, -20, 40, 40), fill), object('Line', 'plum', line([-30, 0], [30, 0]), running)]),
    );
    await t.page('() => tessalineCanvas.select(["square", "line"])');
    const steps = (await t.designNow()).undoSteps;
    await t.clickOn('.tool-rail [data-help="bool-intersect"]');
    const d = await t.designNow();
    assert.deepEqual(
      d.objects.map((o) => o.id),
      ['square', 'line'],
    );
    assert.equal(d.undoSteps, steps, 'nothing was changed');
    const toast = await until(
      'the empty result toast',
      () =>
        run.session.script(
          `arguments[0]([...document.querySelectorAll('[role="status"], [role="alert"], .toast')].map((e) => e.textContent).join(' | ') || null)`,
        ),
      5000,
    );
    assert.match(toast, /empty/i);
    await screenshot('square-and-line');
  });
});

describe('fingers', () => {
  /**
   * A finger's press, moves and release as touch pointer events on the canvas
   * frame (WebKitWebDriver sends no touch input here). A made-up pointer has
   * nothing to capture, so the frame's capture is left out for it.
   */
  const finger = (points) =>
    run.session.script(
      `const [points, done] = arguments; const f = document.querySelector('.lq-canvas-frame');
    f.setPointerCapture = () => {};
    const send = (type, p, buttons) => f.dispatchEvent(new PointerEvent(type, { pointerId: 41, pointerType: 'touch', isPrimary: true, clientX: p.x, clientY: p.y, button: 0, buttons, bubbles: true, cancelable: true }));
    const frame = () => new Promise((r) => requestAnimationFrame(r));
    (async () => {
      send('pointerdown', points[0], 1);
      for (const p of points.slice(1)) { await frame(); send('pointermove', p, 1); }
      await frame();
      send('pointerup', points[points.length - 1], 0);
      await frame();
      delete f.setPointerCapture;
      done(true);
    })();`,
      points,
    );

  test('with the finger switch on, a finger selects an object and moves it', async () => {
    await t.page('(p) => tessalineCanvas.load(p)', design([object('Box', 'teal', rect(-10, -10, 20, 20), fill)]));
    await t.page('() => tessalineCanvas.setTool("select")');
    // A first touch pans (the finger navigates) and shows the switch, which touch devices get.
    const start = (await t.view()).viewport;
    await finger([await t.px(40, 30), await t.px(45, 30)]);
    await until('the finger switch', () => run.session.script(`arguments[0](!!document.querySelector('.lq-grid-btn[data-help="finger"]'))`), 5000);
    assert.notDeepEqual((await t.view()).viewport, start, 'a finger pans while the switch is off');
    assert.deepEqual((await t.designNow()).selection, []);
    await t.clickOn('.lq-grid-btn[data-help="finger"]');
    await finger([await t.px(0, 0)]);
    assert.deepEqual((await t.designNow()).selection, ['box'], 'a tap selects');
    const before = byId(await t.designNow(), 'box').bounds;
    await finger([await t.px(0, 0), await t.px(5, 0), await t.px(10, 5), await t.px(15, 10)]);
    const moved = byId(await t.designNow(), 'box').bounds;
    assert.ok(
      Math.abs(moved.minX - before.minX - 15) < 1.5 && Math.abs(moved.minY - before.minY - 10) < 1.5,
      `the box moved by the finger: ${JSON.stringify([before, moved])}`,
    );
    await screenshot('finger-moved');
    await t.clickOn('.lq-grid-btn[data-help="finger"]');
  });

  test('with the finger switch on, a second finger held while a rectangle is drawn acts as Shift and squares it', async () => {
    await t.page('(p) => tessalineCanvas.load(p)', design([]));
    await t.clickOn('.lq-grid-btn[data-help="finger"]');
    await t.clickOn('.tool-rail [data-help="shape"]');
    await t.clickOn('.shape-flyout [data-shape="rect"]');
    const steps = (await t.designNow()).undoSteps;
    const [a, b, c, held] = [await t.px(-30, -20), await t.px(-10, -15), await t.px(0, -10), await t.px(40, 30)];
    await run.session.script(
      `const [a, b, c, held, done] = arguments; const f = document.querySelector('.lq-canvas-frame');
    f.setPointerCapture = () => {};
    const send = (type, id, p, buttons) => f.dispatchEvent(new PointerEvent(type, { pointerId: id, pointerType: 'touch', isPrimary: id === 41, clientX: p.x, clientY: p.y, button: 0, buttons, bubbles: true, cancelable: true }));
    const frame = () => new Promise((r) => requestAnimationFrame(r));
    (async () => {
      send('pointerdown', 41, a, 1);
      await frame();
      send('pointermove', 41, b, 1);
      await frame();
      send('pointerdown', 42, held, 1);
      await frame();
      send('pointermove', 41, c, 1);
      await frame();
      send('pointerup', 41, c, 0);
      await frame();
      send('pointerup', 42, held, 0);
      await frame();
      delete f.setPointerCapture;
      done(true);
    })();`,
      a,
      b,
      c,
      held,
    );
    const d = await t.designNow();
    assert.equal(d.objects.length, 1, 'the finger drew one rectangle');
    const box = d.objects[0].bounds;
    const [w, h] = [box.maxX - box.minX, box.maxY - box.minY];
    // Dragged 30 × 10 mm: squared to 30 × 30 by the held finger, not 30 × 10.
    assert.ok(Math.abs(w - h) < 0.5 && Math.abs(w - 30) < 1.5, `a square, not ${w} × ${h}`);
    assert.equal(d.undoSteps, steps + 1, 'one step: the held finger undid nothing');
    await screenshot('finger-held-square');
    await t.clickOn('.lq-grid-btn[data-help="finger"]');
  });
});

describe('the stitches while drawing and moving', () => {
  before(async () => {
    await t.page('(p) => tessalineCanvas.load(p)', design([]));
    await t.page('() => tessalineCanvas.setLiveCalc(true)');
  });
  after(() => t.page('() => tessalineCanvas.setLiveCalc(false)'));

  test('a closed freehand stroke is drawn in thread while drawn, and stays until its own stitches show', async () => {
    await t.press('p');
    await t.clickOn('[data-testid="freehand-color"]');
    await t.clickOn('[data-testid="freehand-colors"] [data-color="plum"]');
    const points = [];
    for (let i = 0; i <= 24; i++) points.push(await t.px(25 * Math.cos((2 * Math.PI * i) / 24), 20 * Math.sin((2 * Math.PI * i) / 24)));
    await t.gesture(points, { release: false });
    // The thread canvas's drawn pixels: how many, and their mean colour.
    const during = await until(
      "the stroke's stitches in thread",
      () =>
        t.page(`() => { const c = document.querySelector('.lq-stroke-thread'); if (!c || !c.width) return null;
          const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data; let n = 0, r = 0, g = 0, b = 0;
          for (let i = 0; i < d.length; i += 4) if (d[i + 3] > 128) { n++; r += d[i]; g += d[i + 1]; b += d[i + 2]; }
          return n > 200 && { n, mean: [r / n, g / n, b / n].map(Math.round) }; }`),
      20000,
    );
    await screenshot('freehand-drawing');
    // Plum, #7a2a8c: red and blue over green, as the thread shades it.
    assert.ok(during.mean[0] > during.mean[1] && during.mean[2] > during.mean[1], `in the freehand colour: ${during.mean}`);
    // From before the release on, every frame is looked at: the stroke, or its object's stitches, must show in each.
    await t.page(`() => { const seen = (globalThis.keptFrames = []); const start = performance.now();
      const look = () => { const v = tessalineCanvas.view(), d = tessalineCanvas.design(); const o = d.objects.find((x) => x.name.startsWith('Freehand'));
        const stitched = !!o && v.stitchPictureIds.split('\\n').includes(o.id), kept = !!document.querySelector('.lq-stroke-thread');
        seen.push({ kept, stitched });
        if ((stitched && !kept) || performance.now() - start > 15000) seen.done = true; else requestAnimationFrame(look); };
      requestAnimationFrame(look); }`);
    await t.release();
    const frames = await until('the stitches of the stroke', () => t.page('() => globalThis.keptFrames.done && globalThis.keptFrames'), 20000);
    const d = await t.designNow();
    assert.equal(d.objects.length, 1, 'the stroke became an object');
    assert.equal(d.objects[0].closed, true);
    assert.deepEqual(
      frames.filter((f) => !f.kept && !f.stitched),
      [],
      'every frame after the release shows the stroke or its stitches',
    );
    assert.ok(frames.at(-1).stitched && !frames.at(-1).kept, 'the kept stroke gives way to the stitches');
    await screenshot('freehand-stitched');
  });

  test("a move carries the object's stitches along under the pointer", async () => {
    await t.page('(p) => tessalineCanvas.load(p)', design([object('Box', 'teal', rect(-15, -15, 30, 30), fill)]));
    await t.page('() => tessalineCanvas.setTool("select")');
    await until('the stitches', async () => (await t.view()).stitchPictureIds === 'box', 30000);
    await t.page('() => tessalineCanvas.select(["box"])');
    await t.gesture([await t.px(0, 0), await t.px(5, 3), await t.px(15, 8), await t.px(25, 12)], { release: false });
    const carried = await until(
      'the carried stitches',
      () =>
        t.page(`() => { const paths = [...document.querySelectorAll('.lq-motion-stitches path')]; if (!paths.length) return null;
        const m = document.querySelector('.lq-motion-stitches g g').getAttribute('transform').match(/-?[\\d.]+/g).map(Number);
        return m[4] > 24 && { paths: paths.length, stroke: paths[0].getAttribute('stroke'), length: paths[0].getAttribute('d').length, m }; }`),
      5000,
    );
    await screenshot('move-carries-stitches');
    await t.release();
    assert.equal(carried.paths, 1, `the moving box's stitches are drawn: ${JSON.stringify(carried)}`);
    // Teal, #1f8a8a, as the rows shade it (within 5 %).
    const rgb = carried.stroke.match(/\w\w/g).map((h) => parseInt(h, 16));
    assert.ok(
      [0x1f, 0x8a, 0x8a].every((c, i) => Math.abs(rgb[i] - c) <= 0.06 * c + 2),
      `in its thread colour: ${carried.stroke}`,
    );
    assert.ok(carried.length > 1000, 'all of its stitches');
    assert.ok(Math.abs(carried.m[4] - 25) < 1.5 && Math.abs(carried.m[5] - 12) < 1.5, `under the pointer's move: ${carried.m}`);
    const moved = (await t.designNow()).objects[0].bounds;
    assert.ok(Math.abs(moved.minX - 10) < 1.5 && Math.abs(moved.minY + 3) < 1.5, `the move was committed: ${JSON.stringify(moved)}`);
    assert.equal(await t.count('.lq-motion-stitches'), 0, 'the carried stitches go with the gesture');
  });
});

describe('shapes without their stitches', () => {
  test('a selected fill shows its rows at its angle, and a satin line its round caps', async () => {
    const satin = { mode: 'satin', widthMm: 4, spacingMm: 0.4, underlay: 'none', cap: 'both' };
    await t.page(
      '(p) => tessalineCanvas.load(p)',
      design([object('Fill', 'teal', rect(-30, -35, 60, 45), { ...fill, angleDeg: 30 }), object('Satin', 'plum', line([-40, 25], [40, 25]), satin)]),
    );
    await t.page('() => tessalineCanvas.select(["fill"])');
    // The toolbar's switch shows the shapes in place of their stitches.
    await t.clickOn('[data-testid="view-stitches"]');
    const shown = await until(
      'the rows',
      () =>
        run.session
          .script(`const rows = document.querySelector('.lq-fill-rows'); const p = rows && document.querySelector(rows.getAttribute('fill').slice(4, -1));
        arguments[0](rows && { of: rows.dataset.rowsOf, turn: p.getAttribute('patternTransform'), caps: document.querySelectorAll('.lq-satin-cap').length })`),
      5000,
    );
    assert.deepEqual(shown, { of: 'fill', turn: 'rotate(-30)', caps: 2 });
    await screenshot('fill-rows-and-satin-caps');
    await t.clickOn('[data-testid="view-stitches"]');
  });
});

// Last in the file: the driver's right-button release reaches the page as a
// left-button release, so the page holds the right button down from then on
// and a later left press arrives as a chorded move instead of a press.
describe('a turned view', () => {
  test('a right click on an object in a view turned by 90 degrees selects it and opens the menu', async () => {
    await t.page(
      '(p) => tessalineCanvas.load(p)',
      design([object('Left', 'teal', rect(-40, -10, 20, 20), fill), object('Right', 'plum', rect(20, -10, 20, 20), fill)]),
    );
    await t.page('() => tessalineCanvas.setTool("select")');
    await t.clickOn('[data-testid="view-rotate"]');
    await until('the turned view', async () => (await t.view()).rotationQuarters === 3 || (await t.view()).rotationQuarters === 1, 5000);
    // The window point over the right square's centre: its stage point turned as the stage is drawn.
    const at = await run.session.script(
      `const [p, v] = arguments; const f = document.querySelector('.lq-canvas-frame'); const r = f.getBoundingClientRect();
      const q = v.rotationQuarters, w = f.clientWidth, h = f.clientHeight, sw = q % 2 ? h : w, sh = q % 2 ? w : h;
      const s = { x: p.x * v.viewport.scale + v.viewport.tx - sw / 2, y: p.y * v.viewport.scale + v.viewport.ty - sh / 2 };
      const turn = (d, n) => (n === 1 ? { x: -d.y, y: d.x } : n === 2 ? { x: -d.x, y: -d.y } : n === 3 ? { x: d.y, y: -d.x } : d);
      const o = turn(s, (4 - q) % 4);
      arguments[2]({ x: Math.round(r.left + w / 2 + o.x), y: Math.round(r.top + h / 2 + o.y) });`,
      { x: 30, y: 0 },
      await t.view(),
    );
    await run.session.client.performActions([
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', x: at.x, y: at.y, origin: 'viewport', duration: 0 },
          { type: 'pointerDown', button: 2 },
          { type: 'pointerUp', button: 2 },
        ],
      },
    ]);
    await run.session.client.releaseActions();
    await until('the context menu', () => run.session.script(`arguments[0](!!document.querySelector('[data-testid="context-menu"]'))`), 5000);
    assert.deepEqual((await t.designNow()).selection, ['right']);
    await screenshot('turned-right-click');
  });
});
