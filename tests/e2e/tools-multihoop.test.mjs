// The multi-hoop grid on the canvas in the real window, as a new user meets
// it: a design wider than the hoop first shows the single hoop with its
// warning; with multi-hoop switched on in the settings the canvas shows the
// grid's two frames with a seam between them and the status bar says how
// many objects the frames will cut; dragging the seam moves the grid (and the
// registration mark on it), the cut count follows, and undo puts it back.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { bannerDesign as design } from './multihoop-design.mjs';
import { screenshot, until } from './harness.mjs';
import { closeCanvasSession, CTRL, openCanvasSession } from './tools-actions.mjs';

let isolated;
let session;
let t;
const shot = (name) => screenshot(session, `tools-multihoop-${name}`);
const text = (selector) => session.page('(s) => document.querySelector(s)?.textContent?.trim() ?? null', selector);
const frameXs = () => session.page(() => [...document.querySelectorAll('[data-grid-frame]')].map((e) => Number(e.getAttribute('x'))));
const markCentreX = async () => {
  const m = (await t.designNow()).objects.find((o) => o.name === 'Passmarke');
  return (m.bounds.minX + m.bounds.maxX) / 2;
};

/** Sets multi-hoop on or off on the settings' multi-hoop page, as a user clicks. */
async function multiHoop(on) {
  await t.clickOn('[data-testid="menu-file"]');
  await t.clickOn('.toolbar-menu-popup [data-key="settings"]');
  await until('the settings', async () => (await t.count('.settings-dialog')) === 1, 10000);
  await t.clickOn('.settings-tabs [data-tab="multihoop"]');
  const checked = await session.page(() => document.querySelector('[data-testid="settings-multihoop"] input').checked);
  if (checked !== on) await t.clickOn('[data-testid="settings-multihoop"]');
  await t.clickOn('.settings-dialog .modal-footer .btn-primary');
  await until('the settings closed', async () => (await t.count('.modal-backdrop')) === 0, 10000);
}

before(async () => ({ isolated, session, t } = await openCanvasSession(design)));
after(() => closeCanvasSession({ isolated, session }));

test('without multi-hoop the canvas shows the single hoop and the design is too large for it', async () => {
  await multiHoop(false);
  await until('the single hoop', async () => (await t.count('[data-testid="hoop-outline"]')) === 1, 10000);
  assert.equal(await t.count('[data-grid-frame]'), 0);
  assert.ok((await t.count('.lq-over-hoop')) > 0, 'the objects beyond the hoop are marked');
  assert.match(await text('[data-testid="statusbar"]'), /Larger than the hoop/);
  await shot('off');
});

test("switched on, the canvas shows the grid's frames with a seam, and the status bar counts the objects they cut", async () => {
  await multiHoop(true);
  await until('two grid frames', async () => (await t.count('[data-grid-frame]')) === 2, 10000);
  assert.deepEqual(await frameXs(), [-194, -6]);
  assert.equal(await t.count('[data-testid="hoop-outline"]'), 0, "the frames take the hoop's place");
  assert.equal(await t.count('[data-testid="frames-tint"]'), 1);
  assert.equal(await t.count('.lq-over-hoop'), 0, 'no over-hoop boxes while frames show');
  assert.equal(await t.count('[data-seam="x"]'), 1);
  // The band runs across the seam; the two boxes each fit one frame and stay whole.
  await until('the cut warning', async () => (await text('[data-testid="status-will-cut"]')) === 'Objects cut: 1', 10000);
  assert.doesNotMatch(await text('[data-testid="statusbar"]'), /Larger than the hoop/);
  await t.press('0');
  await shot('frames');
});

test('dragging the seam moves the grid and the mark on it in one undo step; the cut count follows; undo puts it back', async () => {
  await t.clickOn('[data-testid="rail-rehoop"]');
  await until('the grid in the panel', async () => (await t.count('[data-testid="multihoop-count"]')) === 1, 10000);
  await t.clickOn('[data-testid="multihoop-add-mark"]');
  await until('the registration mark', async () => (await t.designNow()).objects.some((o) => o.name === 'Passmarke'), 10000);
  assert.ok(Math.abs(await markCentreX()) < 0.01, 'the mark sits on the seam');
  const steps = (await t.designNow()).undoSteps;

  // The seam's handle at the top of the frames, dragged 30 mm to the right.
  await t.gesture([await t.px(0, -100), await t.px(30, -100)]);
  await until('the moved grid', async () => (await frameXs())[0] > -170, 10000);
  const [x0, x1] = await frameXs();
  const mmPerPx = await t.mmPerPx();
  assert.ok(Math.abs(x0 + 164) <= 2 * mmPerPx && Math.abs(x1 - 24) <= 2 * mmPerPx, `frames at ${x0}, ${x1}`);
  assert.ok(Math.abs((await markCentreX()) - (x0 + 200 + x1) / 2) < 0.01, 'the mark rode along with the seam');
  assert.equal((await t.designNow()).undoSteps, steps + 1, 'one undo step');
  // The right box now reaches past the second frame's left edge and into the first frame's overlap: cut too.
  await until('two cut objects', async () => (await text('[data-testid="status-will-cut"]')) === 'Objects cut: 2', 10000);
  assert.match(await session.page(() => document.querySelector('[data-testid="status-will-cut"]').title), /2 objects will be split/);
  await shot('seam-dragged');

  await t.press(CTRL, 'z');
  await until('the grid back', async () => (await frameXs())[0] === -194, 10000);
  assert.ok(Math.abs(await markCentreX()) < 0.01, 'the mark is back on the seam');
  await until('one cut object', async () => (await text('[data-testid="status-will-cut"]')) === 'Objects cut: 1', 10000);
  assert.equal(await t.count('[data-testid="multihoop-count"]'), 1);
  await shot('undone');
});
