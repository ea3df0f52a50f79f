// The in-the-hoop overlay in the real window, as a new user meets it: a box
// is given the in-the-hoop stitch type in the properties panel, and the
// canvas draws its seam with the opening and the stitch worker's cut line
// around it, with no "not available" note. A design from another version
// whose one object is of a kind this build cannot sew, or whose in-the-hoop
// outline is unusable, loads with live calculation on and leaves the window
// answering, the panel telling why.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { screenshot, until } from './harness.mjs';
import { closeCanvasSession, openCanvasSession } from './tools-actions.mjs';

const corner = (x, y) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
const fill = { mode: 'fill', angleDeg: 45, spacingMm: 0.4, maxStitchLenMm: 4, pullCompMm: 0.2, underlay: 'none' };
const design = {
  designName: 'Pouch',
  image: null,
  palette: [{ id: 'teal', hex: '#1f8a8a', name: 'Teal', locked: false }],
  hoop: { name: 'Test', widthMm: 100, heightMm: 100 },
  objects: [
    {
      id: 'pouch',
      name: 'Pouch',
      colorId: 'teal',
      visible: true,
      locked: false,
      params: fill,
      path: { subpaths: [{ closed: true, anchors: [corner(-20, -15), corner(20, -15), corner(20, 15), corner(-20, 15)] }] },
    },
  ],
};

let isolated;
let session;
let t;

before(async () => ({ isolated, session, t } = await openCanvasSession(design)));
after(() => closeCanvasSession({ isolated, session }));

test("a box turned in-the-hoop shows its seam, opening and the worker's cut line", async () => {
  await t.page('(ids) => tessalineCanvas.select(ids)', ['pouch']);
  await until('the stitch type field', () => session.page(() => !!document.querySelector('[data-testid="mode-select"] option[value="ith"]')), 10000);
  await session.page(() => {
    const select = document.querySelector('[data-testid="mode-select"]');
    select.value = 'ith';
    select.dispatchEvent(new Event('change', { bubbles: true }));
  });
  await until('the seam', async () => (await t.count('[data-ith-seam="pouch"]')) === 1, 10000);
  await until('the cut line', async () => (await t.count('.lq-ith-job-cut')) > 0, 30000);
  assert.equal(await t.count('[data-testid="ith-unavailable"]'), 0, 'every line kind is answered');
  assert.ok((await t.count('.lq-ith-opening')) > 0, 'the turning opening is left out of the seam');
  await screenshot(session, 'tools-ith-lines');
});

const ithDesign = (params, anchors, closed = true) => ({
  designName: 'P',
  image: null,
  hoop: { name: 'T', widthMm: 100, heightMm: 100 },
  palette: [{ id: 'c', hex: '#1565c0', name: 'C', locked: false }],
  objects: [{ id: 'p', name: 'p', colorId: 'c', visible: true, locked: false, path: { subpaths: [{ closed, anchors }] }, params }],
});
const ith = { mode: 'ith', stitchLenMm: 2.5, passes: 1, frontSeamOffsetMm: 0, allowanceMm: 6, openings: [], layers: [], steps: [], preparedPartIds: [] };
const square = [corner(-20, -20), corner(20, -20), corner(20, 20), corner(-20, 20)];

test('a design whose calculation is refused loads with live calculation on, and the window keeps answering', async () => {
  await t.page('() => tessalineCanvas.setLiveCalc(true)');
  const cases = [
    { name: 'zip-pouch', design: ithDesign({ ...ith, kind: 'zip-pouch' }, square), note: 'This project type will be available in a later version.' },
    {
      name: 'open-turn-flat',
      design: ithDesign({ ...ith, kind: 'turn-flat' }, [corner(-20, 0), corner(20, 0)], false),
      note: 'ITH requires a closed outline with at least three points.',
    },
  ];
  for (const c of cases) {
    await t.page('(p) => tessalineCanvas.load(p)', c.design);
    // A second of the page's own timers and frames: a loop on every failure would hold them (and this call) back.
    const asked = Date.now();
    await t.page('() => new Promise((done) => setTimeout(() => requestAnimationFrame(() => done(true)), 1000))');
    assert.ok(Date.now() - asked < 4000, `${c.name}: the window answers`);
    await t.page('(ids) => tessalineCanvas.select(ids)', ['p']);
    const said = () => session.page(() => [...document.querySelectorAll('[data-testid="ith-panel"] .danger')].map((e) => e.textContent.trim()));
    await until(`${c.name}: the panel's note`, async () => (await said()).includes(c.note), 10000);
    await screenshot(session, `tools-ith-refused-${c.name}`);
  }
  await t.page('() => tessalineCanvas.setLiveCalc(false)');
});
