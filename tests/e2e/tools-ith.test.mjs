// The in-the-hoop overlay in the real window, as a new user meets it: a box
// is given the in-the-hoop stitch type in the properties panel, and the
// canvas draws its seam with the opening and the stitch worker's cut line
// around it, with no "not available" note.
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
