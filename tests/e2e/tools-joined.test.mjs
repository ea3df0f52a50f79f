// Node editing of a joined-symmetry drawing in the real window, as a new user
// does it: hold the drawing-mode button for joined drawing, draw a box in one
// sector, switch to the node tool and drag a corner of one mirrored copy:
// every copy follows, in one undo step.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { screenshot as shoot, until } from './harness.mjs';
import { closeCanvasSession, openCanvasSession } from './tools-actions.mjs';

// Two mirror lines: sector 0 is the quarter right of and below the centre (y down).
const axis = { id: 'ax', name: 'Axis', center: { x: 0, y: 0 }, angleDeg: 0, count: 2, visible: true, locked: false };
const design = {
  designName: 'Joined',
  image: null,
  palette: [{ id: 'teal', hex: '#1f8a8a', name: 'Teal', locked: false }],
  hoop: { name: 'Test', widthMm: 100, heightMm: 100 },
  objects: [],
  symmetryAxes: { ax: axis },
};

let isolated;
let session;
let t;
const screenshot = (name) => shoot(session, `tools-joined-${name}`);
const attr = (selector, name) =>
  session.script('const e = document.querySelector(arguments[0]); arguments[2](e && e.getAttribute(arguments[1]))', selector, name);
const near = (a, b, tol, what) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} is not within ${tol} of ${b}`);
/** The union of the members' bounds. */
const extent = (d) =>
  d.objects.reduce(
    (u, o) => ({
      minX: Math.min(u.minX, o.bounds.minX),
      minY: Math.min(u.minY, o.bounds.minY),
      maxX: Math.max(u.maxX, o.bounds.maxX),
      maxY: Math.max(u.maxY, o.bounds.maxY),
    }),
    { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity },
  );

before(async () => ({ isolated, session, t } = await openCanvasSession(design)));
after(() => closeCanvasSession({ isolated, session }));

test('the node tool drags a corner of a mirrored copy of a joined box: every copy follows', async () => {
  await t.hold(await t.centreOf('[data-testid="drawing-mode"]'), 750);
  await until('joined mode', async () => (await attr('[data-testid="drawing-mode"]', 'data-mode')) === 'joined', 5000);
  await t.clickOn('.lq-sector-chip[data-sector="0"]');
  // A box over the centre: its quarter in sector 0 is joined with its three mirror images into one square.
  await t.press('5');
  await t.gesture([await t.px(-10, -10), await t.px(20, 20)]);
  const drawn = await t.designNow();
  assert.equal(drawn.objects.length, 1, `one joined square: ${drawn.objects.map((o) => o.name)}`);
  const square = extent(drawn);
  near(square.minX, -20, 0.5, 'the joined square reaches the mirrored corner');

  await t.page('(ids) => tessalineCanvas.select(ids)', [drawn.objects[0].id]);
  await t.press('2');
  await until('the joined anchors', async () => (await t.count('[data-node*="/joined-node/"]')) === 12, 5000);
  await screenshot('anchors');

  // The upper-left corner belongs to a mirrored variant; dragging it out drags the source's corner out in every quarter.
  const steps = (await t.designNow()).undoSteps;
  await t.gesture([await t.px(-20, -20), await t.px(-26, -24)]);
  const now = extent(await t.designNow());
  const tol = 2 * (await t.mmPerPx());
  near(now.minX, -26, tol, 'the dragged corner moved left');
  near(now.maxX, 26, tol, 'its mirror image moved right');
  near(now.maxY, 24, tol, 'and down');
  assert.equal((await t.designNow()).undoSteps, steps + 1);
  await screenshot('dragged');

  await t.undo();
  const back = extent(await t.designNow());
  near(back.minX, square.minX, 1e-6, 'undone in one step');
});
