// Symmetry and arrangement in the real window, as a new user works with them:
// turn on mirrored drawing with the corner button and draw a rectangle, hold
// the button to switch to joined drawing, pick a sector by its chip and see
// the box previewed in every sector while it is drawn, drag
// the axis centre, drag a node of a mirrored member and see its mirror
// images follow, and spread two boxes apart from the properties panel;
// every step is one undo step.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { designOf, fill, object, rect, teal } from './designs.mjs';
import { isolatedEnvironment, launch, screenshot as shoot, until } from './harness.mjs';
import { canvasDriver, CTRL } from './tools-actions.mjs';

const box = (id, x, y) => object(id, 'teal', rect(x, y, 10, 10), fill, { id });
const axis = { id: 'ax', name: 'Axis', center: { x: 0, y: 0 }, angleDeg: 0, count: 3, visible: true, locked: false };

const design = (objects, more = {}) => ({ ...designOf('Symmetry', { name: 'Test', widthMm: 100, heightMm: 100 }, [teal], objects), ...more });

let isolated;
let session;
let t;
const screenshot = (name) => shoot(session, `tools-symmetry-${name}`);
const attr = (selector, name) =>
  session.script('const e = document.querySelector(arguments[0]); arguments[2](e && e.getAttribute(arguments[1]))', selector, name);

before(async () => {
  isolated = isolatedEnvironment();
  session = await launch({ env: isolated.env, termsAccepted: true });
  t = await canvasDriver(session, design([box('Box', 20, 20)], { symmetryAxes: { ax: axis } }));
});
after(async () => {
  await session?.close().catch(() => {});
  isolated?.remove();
});

describe('drawing with symmetry', () => {
  test('a tap on the corner button turns on mirrored copies: a rectangle comes with its five mirror images in one step', async () => {
    await until('the drawing-mode button', async () => (await attr('[data-testid="drawing-mode"]', 'data-mode')) === 'off', 5000);
    await t.clickOn('[data-testid="drawing-mode"]');
    assert.equal(await attr('[data-testid="drawing-mode"]', 'data-mode'), 'copies');
    const before = await t.designNow();
    await t.press('5');
    await t.gesture([await t.px(15, -40), await t.px(30, -28)]);
    const after = await t.designNow();
    assert.equal(after.objects.length, before.objects.length + 6, `objects: ${after.objects.map((o) => o.name)}`);
    assert.equal(after.undoSteps, before.undoSteps + 1);
    await screenshot('copies');
    await t.undo();
    assert.equal((await t.designNow()).objects.length, before.objects.length);
  });

  test('holding the button 600 ms switches to joined drawing: six sector chips, and a chip picks the sector to draw in', async () => {
    await t.hold(await t.centreOf('[data-testid="drawing-mode"]'), 750);
    await until('joined mode', async () => (await attr('[data-testid="drawing-mode"]', 'data-mode')) === 'joined', 5000);
    await until('the sector chips', async () => (await t.count('[data-testid="sector-chips"] .lq-sector-chip')) === 6, 5000);
    await t.clickOn('.lq-sector-chip[data-sector="1"]');
    assert.equal(await attr('.lq-sector-chip[data-sector="1"]', 'aria-pressed'), 'true');
    await screenshot('joined-sectors');
    // Sector 1 of three lines at 0 degrees lies between 60 and 120 degrees (y down): straight below the centre.
    const before = await t.designNow();
    await t.press('5');
    await t.gesture([await t.px(-4, 18), await t.px(4, 28)], { release: false });
    // While the box is drawn, the worker's joined result shows it in every sector.
    await until('the joined preview', async () => (await t.count('.lq-joined-draft')) > 0, 10000);
    await screenshot('joined-preview');
    await t.release();
    const after = await t.designNow();
    assert.ok(after.objects.length > before.objects.length, 'the joined drawing added its objects');
    assert.equal(after.undoSteps, before.undoSteps + 1);
    await screenshot('joined-drawn');
    await t.undo();
    // Back to drawing without symmetry.
    await t.clickOn('[data-testid="drawing-mode"]');
    assert.equal(await attr('[data-testid="drawing-mode"]', 'data-mode'), 'off');
  });
});

describe('the axis on the canvas', () => {
  test('dragging the centre handle moves the axis in one undo step', async () => {
    await t.press('1');
    await t.page('() => tessalineCanvas.select([])');
    const start = await t.centreOf('.lq-axis-center');
    const before = await t.designNow();
    await t.gesture([start, { x: start.x + 40, y: start.y + 24 }], { release: false });
    await screenshot('axis-drag');
    await t.release();
    const moved = await t.centreOf('.lq-axis-center');
    assert.ok(Math.abs(moved.x - start.x - 40) <= 2 && Math.abs(moved.y - start.y - 24) <= 2, `the centre followed: ${JSON.stringify(moved)}`);
    assert.equal((await t.designNow()).undoSteps, before.undoSteps + 1);
    await t.undo();
    assert.deepEqual(await t.centreOf('.lq-axis-center'), start);
  });

  test("typing in the axis's x field moves the axis on the canvas before Enter commits it", async () => {
    const start = await t.centreOf('.lq-axis-center');
    // The axis list of the selection's symmetry section selects the axis, which shows its fields.
    await t.page('() => tessalineCanvas.select(["Box"])');
    await t.clickOn('.axis-row button.name');
    await until('the axis fields', async () => (await t.count('[data-testid="axis-x"] input')) === 1, 5000);
    const before = await t.designNow();
    await t.clickOn('[data-testid="axis-x"] input');
    await t.press(CTRL, 'a');
    await t.press('1', '5');
    const scale = (await t.view()).viewport.scale;
    const drafted = await until(
      'the drafted axis',
      async () => {
        const c = await t.centreOf('.lq-axis-center');
        return Math.abs(c.x - start.x - 15 * scale) <= 2 && c;
      },
      5000,
    );
    await screenshot('axis-field-draft');
    assert.equal((await t.designNow()).undoSteps, before.undoSteps, 'a draft is no edit');
    await t.press('\uE007');
    assert.equal((await t.designNow()).undoSteps, before.undoSteps + 1, 'Enter commits once');
    assert.deepEqual(await t.centreOf('.lq-axis-center'), drafted);
    // Out of the field, so that Ctrl+Z undoes the edit and not the typing.
    await session.script('document.activeElement.blur(); arguments[0]()');
    await t.undo();
    assert.deepEqual(await t.centreOf('.lq-axis-center'), start);
  });
});

describe("the selection's symmetry", () => {
  test('the preview shows the mirrored copies of the selection; Create makes them in one step', async () => {
    await t.page('() => tessalineCanvas.select(["Box"])');
    await until('the symmetry section', async () => (await t.count('[data-testid="symmetry-preview"]')) === 1, 5000);
    await t.clickOn('[data-testid="symmetry-preview"]');
    await until('the mirrored preview', async () => (await t.count('[data-mirror-preview]')) === 5, 5000);
    assert.equal(await t.count('[data-testid="symmetry-overlap"]'), 0, 'the copies do not overlap');
    await screenshot('symmetry-preview');
    const before = await t.designNow();
    await t.clickOn('[data-testid="symmetry-create"]');
    const after = await t.designNow();
    assert.equal(after.objects.length, before.objects.length + 5);
    assert.equal(after.undoSteps, before.undoSteps + 1);
    assert.equal(await t.count('[data-mirror-preview]'), 0, 'creating ends the preview');
    await t.undo();
  });
});

describe('node editing a mirrored member', () => {
  test('a dragged node shows the new outline on every mirror image; the release commits once', async () => {
    await t.page('() => tessalineCanvas.select(["Box"])');
    await until('the symmetry section', async () => (await t.count('[data-testid="symmetry-create"]')) === 1, 5000);
    await t.clickOn('[data-testid="symmetry-create"]');
    await t.page('() => tessalineCanvas.select(["Box"])');
    await t.press('2');
    const before = await t.designNow();
    await t.gesture([await t.px(20, 20), await t.px(22, 18), await t.px(24, 16)], { release: false });
    const shown = await until('the counterparts', async () => ((await t.count('[data-counterpart]')) === 5 ? 5 : null), 5000);
    await screenshot('node-edit-counterparts');
    await t.release();
    assert.equal(shown, 5, 'all five mirror images follow the node');
    const after = await t.designNow();
    assert.equal(after.undoSteps, before.undoSteps + 1);
    assert.equal(await t.count('[data-counterpart]'), 0);
    await t.undo();
    await t.undo();
    await t.press('1');
  });
});

describe('spreading', () => {
  test('two boxes spread apart from the properties panel: the preview follows the amount, Apply commits once', async () => {
    await t.page('(p) => tessalineCanvas.load(p)', design([box('Left', -20, -5), box('Right', 10, -5)]));
    await t.page('() => tessalineCanvas.select(["Left", "Right"])');
    await until('the spread section', async () => (await t.count('[data-testid="spread-start"]')) === 1, 5000);
    await t.clickOn('[data-testid="spread-start"]');
    await until('the spread slider', async () => (await t.count('[data-testid="spread-slider"]')) === 1, 5000);
    await t.page(
      `() => { const s = document.querySelector('[data-testid="spread-slider"]'); s.value = '50'; s.dispatchEvent(new Event('input', { bubbles: true })); }`,
    );
    await until('the spread preview', async () => (await t.count('[data-spread-outline]')) === 2, 5000);
    await screenshot('spread-preview');
    const before = await t.designNow();
    await t.clickOn('[data-testid="spread-apply"]');
    const after = await t.designNow();
    const left = after.objects.find((o) => o.name === 'Left').bounds;
    const right = after.objects.find((o) => o.name === 'Right').bounds;
    // The centres were 30 mm apart; half as much again makes 45.
    assert.ok(Math.abs((right.minX + right.maxX) / 2 - (left.minX + left.maxX) / 2 - 45) < 1e-6, `spread: ${JSON.stringify([left, right])}`);
    assert.equal(after.undoSteps, before.undoSteps + 1);
    assert.equal(await t.count('[data-spread-outline]'), 0, 'the session ended');
    await screenshot('spread-applied');
    await t.undo();
  });
});
