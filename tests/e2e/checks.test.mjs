// The design checks in the real application, as a new user meets them: a
// design with a fill sewn too densely and a line that leaves the hoop; the
// user opens the checks, reads the problems, clicks the dense fill's problem
// (the fill is selected and the canvas pings the spot), and switches the
// density heat on.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { until } from './harness.mjs';
import { fill, panelsSession, plum, rect } from './panels-session.mjs';

const corner = (x, y) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
const design = {
  designName: 'Checks',
  image: null,
  palette: [plum],
  hoop: { name: 'Test', widthMm: 100, heightMm: 100 },
  objects: [
    { id: 'dense', name: 'Dense fill', colorId: 'plum', visible: true, locked: false, params: { ...fill, spacingMm: 0.12 }, path: rect(-30, -20, 30, 25) },
    {
      id: 'long',
      name: 'Long line',
      colorId: 'plum',
      visible: true,
      locked: false,
      params: { mode: 'running', stitchLenMm: 2.5 },
      path: { subpaths: [{ closed: false, anchors: [corner(10, 20), corner(60, 20)] }] },
    },
  ],
};

let h;
before(async () => {
  h = await panelsSession(design);
});
after(() => h?.close());

describe('the checks panel', () => {
  test('lists the dense fill and the line outside the hoop; a click selects and points at the problem', async () => {
    await h.openPanel('check');
    const problems = await until(
      'the problems',
      async () => {
        const texts = await h.texts('[data-testid="checks-panel"] li button');
        return texts.length >= 2 ? texts : null;
      },
      60000,
    );
    assert.ok(
      problems.some((t) => t.includes('Dense fill') && t.includes('0.12')),
      `the dense fill is named: ${problems}`,
    );
    assert.ok(
      problems.some((t) => t.includes('Long line')),
      `the line outside the hoop is named: ${problems}`,
    );
    assert.equal(await h.count('[data-testid="checks-panel"] button.problem-error[data-object-id="long"]'), 1, 'leaving the hoop is an error');

    await h.click('[data-testid="checks-panel"] button.problem-warn[data-object-id="dense"]');
    await until(
      'the fill selected',
      async () => {
        const d = await h.page('() => tessalineCanvas.design()');
        return d.selection.length === 1 && d.selection[0] === 'dense';
      },
      5000,
    );
    await until('the problem ping', () => h.count('.lq-problem-ping'), 5000);
    await h.screenshot('checks-problem-clicked');
  });

  test('the heat switch shows the density on the canvas', async () => {
    assert.equal(await h.count('.lq-density-heat'), 0, 'no heat before the switch');
    await h.click('[data-testid="checks-heat"]');
    await until('the density heat', () => h.count('.lq-density-heat'), 30000);
    await h.screenshot('checks-heat');
    await h.click('[data-testid="checks-heat"]');
    await until('the heat gone', async () => (await h.count('.lq-density-heat')) === 0, 10000);
  });
});
