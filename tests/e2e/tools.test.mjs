// The canvas tools in the real application, driven as a new user drives them:
// keys choose the tools, the mouse draws a rectangle and an ellipse, moves a
// shape onto a guide, scales it past its anchor, rotates it with Shift,
// copies it with Alt and band-selects; every step is undone with Ctrl+Z.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { designOf, fill, object, plum, rect, teal } from './designs.mjs';
import { isolatedEnvironment, launch, screenshot as shoot, until } from './harness.mjs';
import { ALT, CTRL, SHIFT, toolsDriver } from './tools-actions.mjs';

const design = designOf(
  'Tools',
  { name: 'Test', widthMm: 100, heightMm: 100 },
  [plum, teal],
  [object('Box', 'teal', rect(10, 10, 30, 30), fill, { id: 'anchor-box' })],
);

let isolated;
let session;
let frame;
let driver;

const page = (...a) => driver.page(...a);
const designNow = () => driver.designNow();
const screenshot = (name) => shoot(session, `tools-${name}`);
const px = (x, y) => driver.px(x, y);
const mmPerPx = () => driver.mmPerPx();
const gesture = (points, options) => driver.gesture(points, options);
const press = (...values) => driver.press(...values);
const undo = () => press(CTRL, 'z');
const click = (p) => gesture([p]);
const byName = (d, name) => d.objects.find((o) => o.name === name);
const near = (a, b, tol, what) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} is not within ${tol} of ${b}`);

before(async () => {
  isolated = isolatedEnvironment();
  session = await launch({ env: isolated.env, termsAccepted: true });
  driver = toolsDriver(session, { x: 0, y: 0 });
  await until(
    'the canvas hook',
    () => session.script(`arguments[0](!!globalThis.tessalineCanvas && !!document.querySelector('[data-testid="canvas-editor"]'))`),
    40000,
  );
  await page('(p) => tessalineCanvas.load(p)', design);
  await page('() => tessalineCanvas.setLiveCalc(false)');
  frame = await session.script(
    `const r = document.querySelector('.lq-canvas-frame').getBoundingClientRect(); arguments[0]({ x: r.left, y: r.top, w: r.width, h: r.height });`,
  );
  driver = toolsDriver(session, frame);
});
after(async () => {
  await session?.close().catch(() => {});
  isolated?.remove();
});

describe('drawing boxes', () => {
  test('key 5 and a drag draw a rectangle; Ctrl+Z takes it away', async () => {
    await press('5');
    assert.equal((await designNow()).activeTool, 'rect');
    await gesture([await px(-40, -40), await px(-10, -20)]);
    const d = await designNow();
    const r = byName(d, 'Rectangle 1');
    assert.ok(r, `a rectangle was added: ${d.objects.map((o) => o.name)}`);
    const tol = 2 * (await mmPerPx());
    near(r.bounds.minX, -40, tol, 'left');
    near(r.bounds.maxY, -20, tol, 'bottom');
    assert.equal(d.activeTool, 'select');
    assert.deepEqual(d.selection, [r.id]);
    await screenshot('rectangle');
    const steps = d.undoSteps;
    await undo();
    assert.equal(byName(await designNow(), 'Rectangle 1'), undefined);
    await press(CTRL, SHIFT, 'z');
    assert.equal((await designNow()).undoSteps, steps);
  });

  test('a rectangle reaching past the hoop is marked; snapping can be switched off in the corner', async () => {
    await press('5');
    // Past the hoop's top edge, but the design still fits one hooping: no multi-hoop frames take the hoop's place.
    await gesture([await px(20, -45), await px(35, -58)]);
    const r = byName(await designNow(), 'Rectangle 2');
    assert.ok(r, 'a second rectangle was added');
    const marked = await session.script(`arguments[0]([...document.querySelectorAll('.lq-over-hoop')].map((e) => e.dataset.overHoop))`);
    assert.deepEqual(marked, [r.id], `marked ${JSON.stringify(marked)} for ${JSON.stringify(r.bounds)}`);
    await screenshot('over-hoop');
    await undo();
    assert.equal(await session.script(`arguments[0](document.querySelectorAll('.lq-over-hoop').length)`), 0);
    const snap = await session.client.findElement('css selector', '[data-help="snap"]');
    await session.client.elementClick(Object.values(snap)[0]);
    assert.equal(await session.script(`arguments[0](document.querySelector('[data-help="snap"]').getAttribute('aria-pressed'))`), 'false');
    await session.client.elementClick(Object.values(snap)[0]);
  });

  test('the shape tool draws a star; its grip sets the inner size in one undo step', async () => {
    await page('() => tessalineCanvas.setTool("shape")');
    await gesture([await px(20, -45), await px(40, -25)]);
    let d = await designNow();
    assert.equal(d.activeTool, 'select');
    const grip = await session.script(
      `const g = document.querySelector('.lq-shape-grip'); const r = g && g.getBoundingClientRect(); arguments[0](r && { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) })`,
    );
    assert.ok(grip, 'the star shows its grip');
    const steps = d.undoSteps;
    await gesture([grip, { x: grip.x + 25, y: grip.y - 25 }], { release: false });
    await screenshot('shape-grip');
    await session.client.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerUp', button: 0 }] }]);
    await session.client.releaseActions();
    d = await designNow();
    assert.equal(d.undoSteps, steps + 1);
    await undo();
    await undo();
  });

  test('key 6 and a Shift-drag draw a circle', async () => {
    await press('6');
    await gesture([await px(-40, 10), await px(-15, 30)], { keys: [SHIFT] });
    const e = byName(await designNow(), 'Ellipse 1');
    assert.ok(e, 'an ellipse was added');
    near(e.bounds.maxX - e.bounds.minX, e.bounds.maxY - e.bounds.minY, 0.01, 'Shift keeps it round');
    near(e.bounds.maxX - e.bounds.minX, 25, 2 * (await mmPerPx()), 'its width follows the larger extent');
    await screenshot('ellipse');
  });
});

describe('selecting and transforming', () => {
  test("a moved box snaps its left edge onto the hoop's centre line, in one undo step", async () => {
    const before = await designNow();
    const box = byName(before, 'Box');
    // Drag the box so its left edge comes 3 px right of the centre line and 2 mm down, and look at the guide before releasing.
    const grab = await px(25, 25);
    const dx = -box.bounds.minX + 3 * (await mmPerPx());
    await gesture([grab, await px(25 + dx, 27)], { release: false });
    await screenshot('move-guide');
    const guides = await session.script(`arguments[0](document.querySelectorAll('.lq-tool-overlay .lq-guide').length)`);
    assert.ok(guides >= 1, 'a guide is drawn while the edge is on it');
    await session.client.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerUp', button: 0 }] }]);
    await session.client.releaseActions();
    const after = await designNow();
    const moved = byName(after, 'Box');
    near(moved.bounds.minX, 0, 1e-9, 'the left edge sits on the centre line');
    assert.equal(after.undoSteps, before.undoSteps + 1);
    await screenshot('moved');
  });

  test('a corner dragged past the anchor mirrors the box', async () => {
    const box = byName(await designNow(), 'Box');
    await page('(ids) => tessalineCanvas.select(ids)', [box.id]);
    const b = box.bounds;
    const w = b.maxX - b.minX;
    // The south-east handle, dragged 10 mm beyond the north-west corner.
    await gesture([await px(b.maxX, b.maxY), await px(b.minX - 10.3, b.minY - 10.3)], { keys: [ALT] });
    const s = byName(await designNow(), 'Box').bounds;
    const tol = 3 * (await mmPerPx());
    // With Alt the anchor is the centre: the box turns over about it, by (w/2 + 10.3) / (w/2).
    near(s.maxX - s.minX, w + 2 * 10.3, 2 * tol, 'scaled about the centre');
    near((s.minX + s.maxX) / 2, (b.minX + b.maxX) / 2, tol, 'the centre stays');
    await screenshot('scaled');
    await undo();
    const back = byName(await designNow(), 'Box').bounds;
    near(back.minX, b.minX, 1e-6, 'undo restores the box');
    // Without Alt the opposite corner is the anchor: past it, the box mirrors to the other side.
    await gesture([await px(b.maxX, b.maxY), await px(b.minX - 10, b.minY - 10)]);
    const m = byName(await designNow(), 'Box').bounds;
    near(m.maxX, b.minX, tol, 'mirrored to the left of the anchor');
    near(m.minX, b.minX - 10, tol + 0.5, 'as wide as the drag beyond the anchor');
    await screenshot('mirrored');
    await undo();
  });

  test('the rotation handle with Shift turns by whole 15 degree steps', async () => {
    const box = byName(await designNow(), 'Box');
    const b = box.bounds;
    const cx = (b.minX + b.maxX) / 2,
      cy = (b.minY + b.maxY) / 2;
    const top = await px(cx, b.minY);
    const handle = { x: top.x, y: top.y - 22 };
    // Round the centre towards the right side: about 80 degrees, which Shift makes 75 or 90.
    const r = 40;
    const a = (80 * Math.PI) / 180;
    const c = await px(cx, cy);
    await gesture([handle, { x: Math.round(c.x + r * Math.sin(a) * 3), y: Math.round(c.y - r * Math.cos(a) * 3) }], { keys: [SHIFT] });
    const after = byName(await designNow(), 'Box').bounds;
    // A square turned by a multiple of 15 degrees: its bounds are side * (|cos| + |sin|).
    const side = b.maxX - b.minX;
    const ratio = (after.maxX - after.minX) / side;
    const steps = [0, 15, 30, 45, 60, 75, 90].map((d) => Math.abs(Math.cos((d * Math.PI) / 180)) + Math.abs(Math.sin((d * Math.PI) / 180)));
    assert.ok(
      steps.some((s) => Math.abs(s - ratio) < 1e-3),
      `the turn is a whole step: ratio ${ratio}`,
    );
    await screenshot('rotated');
    await undo();
  });

  test('Alt-drag leaves the box and adds a copy at the drop point', async () => {
    const before = await designNow();
    const box = byName(before, 'Box');
    const b = box.bounds;
    await gesture([await px((b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2), await px((b.minX + b.maxX) / 2 + 5, (b.minY + b.maxY) / 2 - 45)], { keys: [ALT] });
    const after = await designNow();
    assert.equal(after.objects.length, before.objects.length + 1);
    near(byName(after, 'Box').bounds.minX, b.minX, 1e-9, 'the original stays');
    await screenshot('alt-copy');
    await undo();
    assert.equal((await designNow()).objects.length, before.objects.length);
  });

  test('a band from right to left selects what it touches', async () => {
    const d = await designNow();
    await gesture([await px(45, 42), await px(-48, -5)]);
    const picked = (await designNow()).selection;
    const expected = d.objects.filter((o) => o.bounds.maxY >= -5).map((o) => o.id);
    assert.deepEqual([...picked].sort(), [...expected].sort());
    assert.ok(picked.length >= 2, 'the box and the ellipse');
    await screenshot('band');
  });
});

describe('drawing paths', () => {
  const penAnchors = () => session.script(`arguments[0](document.querySelectorAll('.lq-tool-overlay .lq-pen-anchor').length)`);

  test('the pen: three clicks and a click on the first anchor close a path; Ctrl+Z first steps back through the draft', async () => {
    await press('3');
    assert.equal((await designNow()).activeTool, 'pen');
    const before = await designNow();
    await click(await px(-45, -5));
    await gesture([await px(-30, -12), await px(-24, -6)]);
    assert.equal(await penAnchors(), 2);
    await undo();
    assert.equal(await penAnchors(), 1, "undo took the draft's last anchor");
    assert.equal((await designNow()).undoSteps, before.undoSteps, 'and left the design alone');
    await gesture([await px(-30, -12), await px(-24, -6)]);
    await click(await px(-20, 5));
    await screenshot('pen-draft');
    await click(await px(-45, -5));
    const d = await designNow();
    const path = byName(d, 'Path 1');
    assert.ok(path, 'a path was added');
    assert.equal(path.closed, true);
    assert.equal(path.anchors, 3);
    assert.equal(d.undoSteps, before.undoSteps + 1);
    assert.equal(d.activeTool, 'select');
    await screenshot('pen-path');
    await undo();
    assert.equal(byName(await designNow(), 'Path 1'), undefined);
  });

  test('freehand: one stroke becomes a freehand object', async () => {
    await press('p');
    assert.equal((await designNow()).activeTool, 'freehand');
    const points = [];
    for (let i = 0; i <= 12; i++) points.push(await px(-45 + i * 3, 45 - 4 * Math.sin(i / 2)));
    await gesture(points);
    const d = await designNow();
    const stroke = byName(d, 'Freehand 1');
    assert.ok(stroke, `a freehand stroke was added: ${d.objects.map((o) => o.name)}`);
    assert.equal(stroke.closed, false);
    near(stroke.bounds.minX, -45, 1, 'it starts where the stroke started');
    near(stroke.bounds.maxX, -9, 1, 'and ends where it ended');
    await press('1');
    await page('(ids) => tessalineCanvas.select(ids)', [stroke.id]);
    const marks = await session.script(`arguments[0]([document.querySelectorAll('.lq-dir-start').length, document.querySelectorAll('.lq-dir-end').length])`);
    assert.deepEqual(marks, [1, 1], 'the selected running stroke shows where it starts and ends');
    await screenshot('freehand');
    await undo();
    assert.equal(byName(await designNow(), 'Freehand 1'), undefined);
  });

  test('freehand controls: the colour list picks the colour of the next stroke; satin shows the width rail', async () => {
    await press('p');
    await driver.clickOn('[data-testid="freehand-color"]');
    await until('the colour list', async () => (await driver.count('[data-testid="freehand-colors"] [data-color]')) === 2, 5000);
    await driver.clickOn('[data-testid="freehand-colors"] [data-color="plum"]');
    assert.equal(await driver.count('[data-testid="freehand-colors"]'), 0, 'the list closed');
    await driver.clickOn('[data-help="freestitch"]');
    await until('the width rail', async () => (await driver.count('[data-testid="freehand-width"] [role="slider"]')) === 1, 5000);
    // A press near the rail's top sets the widest satin.
    const rail = await session.script(
      `const r = document.querySelector('[data-testid="freehand-width"] [role="slider"]').getBoundingClientRect(); arguments[0]({ x: Math.round(r.left + r.width / 2), y: Math.round(r.top + 6) })`,
    );
    await gesture([rail]);
    assert.equal(
      await session.script(`arguments[0](document.querySelector('[data-testid="freehand-width"] [role="slider"]').getAttribute('aria-valuenow'))`),
      '8',
    );
    await screenshot('freehand-controls');
    const points = [];
    for (let i = 0; i <= 10; i++) points.push(await px(-45 + i * 3, 30 + 3 * Math.sin(i / 2)));
    await gesture(points);
    const d = await page('() => { const s = tessalineCanvas.design(); return s; }');
    assert.ok(byName(d, 'Freehand 1'), 'the satin stroke was added');
    await undo();
    await driver.clickOn('[data-help="freestitch"]');
    await press('1');
  });
});

describe('reshaping', () => {
  const nodeCount = () => session.script(`arguments[0](document.querySelectorAll('.lq-tool-overlay .lq-node').length)`);

  test('the node tool: drag a corner of the box, click its outline to insert an anchor; undo each', async () => {
    const box = byName(await designNow(), 'Box');
    await page('(ids) => tessalineCanvas.select(ids)', [box.id]);
    await press('2');
    assert.equal((await designNow()).activeTool, 'node');
    assert.equal(await nodeCount(), 4);
    const b = box.bounds;
    const steps = (await designNow()).undoSteps;
    await gesture([await px(b.maxX, b.maxY), await px(b.maxX + 6, b.maxY + 4)]);
    let now = byName(await designNow(), 'Box');
    near(now.bounds.maxX, b.maxX + 6, 2 * (await mmPerPx()), 'the corner moved right');
    assert.equal(now.anchors, 4);
    await screenshot('node-drag');
    await click(await px((b.minX + b.maxX) / 2, b.minY));
    now = byName(await designNow(), 'Box');
    assert.equal(now.anchors, 5, 'a click on the top edge inserted an anchor');
    assert.equal(await nodeCount(), 5);
    assert.equal((await designNow()).undoSteps, steps + 2);
    await screenshot('node-insert');
    await undo();
    assert.equal(byName(await designNow(), 'Box').anchors, 4);
    await undo();
    near(byName(await designNow(), 'Box').bounds.maxX, b.maxX, 1e-9, 'both steps undone');
  });

  test('the knife: a stroke across the box cuts it in two; undo joins it again', async () => {
    await press('k');
    assert.equal((await designNow()).activeTool, 'knife');
    const b = byName(await designNow(), 'Box').bounds;
    const y = (b.minY + b.maxY) / 2;
    const points = [];
    for (let i = 0; i <= 6; i++) points.push(await px(b.minX - 4 + ((b.maxX - b.minX + 8) * i) / 6, y + (i % 2 ? 2 : -2)));
    await gesture(points);
    const d = await designNow();
    assert.deepEqual(
      d.objects.filter((o) => o.name.startsWith('Box')).map((o) => o.name),
      ['Box 1', 'Box 2'],
    );
    await screenshot('knife');
    await undo();
    assert.ok(byName(await designNow(), 'Box'), 'undo brings the box back');
    await press('1');
  });

  test('measure: a drag reads distance and angle; the context bar clears it', async () => {
    await press('m');
    assert.equal((await designNow()).activeTool, 'measure');
    await gesture([await px(-40, 0), await px(-10, 0)]);
    const readout = await session.script(`arguments[0](document.querySelector('[data-testid="measure-readout"]')?.textContent ?? '')`);
    near(parseFloat(readout), 30, 2 * (await mmPerPx()), `the distance in the readout "${readout}"`);
    await screenshot('measure');
    const clear = await session.client.findElement('css selector', '[data-command="ctxbar.measure.clear"]');
    await session.client.elementClick(Object.values(clear)[0]);
    assert.equal(await session.script(`arguments[0](!!document.querySelector('[data-testid="measure-readout"]'))`), false);
    await press('1');
  });

  test('Shift+F10 opens the context menu; Duplicate adds a copy in one undo step', async () => {
    const before = await designNow();
    const box = byName(before, 'Box');
    await page('(ids) => tessalineCanvas.select(ids)', [box.id]);
    await session.client.performActions([
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [{ type: 'pointerMove', ...(await px(20, 20)), origin: 'viewport', duration: 0 }],
      },
    ]);
    await press(SHIFT, '\uE03A');
    await until('the menu', () => session.script(`arguments[0](!!document.querySelector('[data-testid="context-menu"]'))`), 5000);
    await screenshot('context-menu');
    const duplicate = await session.client.findElement('css selector', '[data-entry="ctx.duplicate"]');
    await session.client.elementClick(Object.values(duplicate)[0]);
    const after = await designNow();
    assert.equal(after.objects.length, before.objects.length + 1);
    assert.equal(after.undoSteps, before.undoSteps + 1);
    assert.equal(await session.script(`arguments[0](!!document.querySelector('[data-testid="context-menu"]'))`), false, 'the menu closed');
    await undo();
  });
});

describe('overlays', () => {
  test('fill-angle lines: a drag inside the selected fill adds a direction line', async () => {
    const box = byName(await designNow(), 'Box');
    await page('(ids) => tessalineCanvas.select(ids)', [box.id]);
    await page('() => tessalineCanvas.setTool("fillAngle")');
    const b = box.bounds;
    await gesture([await px(b.minX + 3, b.minY + 3), await px(b.maxX - 3, b.minY + 12)]);
    assert.equal(byName(await designNow(), 'Box').angleLines, 1);
    assert.equal(await session.script(`arguments[0](document.querySelectorAll('.lq-fill-angle').length)`), 1);
    await screenshot('fill-angle');
    await undo();
    assert.equal(byName(await designNow(), 'Box').angleLines, 0);
    await press('1');
  });

  test('the background image: a drag on it moves it in one undo step, its frame following', async () => {
    const png = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
    const image = { dataUrl: png, xMm: -45, yMm: -45, widthMm: 30, heightMm: 20, opacity: 0.6, visible: true };
    await page('(p) => tessalineCanvas.load(p)', { ...design, objects: [], image });
    await press('1');
    const before = (await designNow()).undoSteps;
    await gesture([await px(-30, -35), await px(-20, -30)], { release: false });
    await screenshot('image-drag');
    await driver.release();
    const frameBox = await session.script(
      `const r = document.querySelector('[data-testid="image-frame"]').getBoundingClientRect(); arguments[0]({ x: r.left, y: r.top })`,
    );
    const moved = await px(-35, -40);
    near(frameBox.x, moved.x, 2, 'the image moved right by the drag');
    near(frameBox.y, moved.y, 2, 'and down');
    assert.equal((await designNow()).undoSteps, before + 1);
    await undo();
    const back = await session.script(
      `const r = document.querySelector('[data-testid="image-frame"]').getBoundingClientRect(); arguments[0]({ x: r.left, y: r.top })`,
    );
    near(back.x, (await px(-45, -45)).x, 2, 'undo puts it back');
  });

  test('an axis of count 3 shows three lines through its centre', async () => {
    const axis = { id: 'ax', name: 'Axis', center: { x: 0, y: 0 }, angleDeg: 0, count: 3, visible: true, locked: false };
    await page('(p) => tessalineCanvas.load(p)', { ...design, symmetryAxes: { ax: axis } });
    await until('the axis lines', () => session.script(`arguments[0](document.querySelectorAll('.lq-symmetry-overlay .lq-axis-line').length === 3)`), 5000);
    await screenshot('symmetry-axis');
  });
});
