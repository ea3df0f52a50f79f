// The design, generator and mode panels added to the sidebar, used as a new
// user uses them: bundle two patches, choose a quilt pattern from its
// pictures, change a star's points, make a radial pattern around a point
// clicked on the canvas, and bind a fill to a guide curve by clicking it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { until } from './harness.mjs';
import { applique, line, object, running } from './designs.mjs';
import { fill, panelsSession, plum, rect } from './panels-session.mjs';

const patch = { ...applique, fabricHex: '#ffffff', isPatch: true };
const quilt = { mode: 'quilt', pattern: 'lines', sizeMm: 8, angleDeg: 0, stitchLenMm: 2.5, style: 'plain', frame: true };
const starBox = { x: 15, y: -45, w: 30, h: 30 };
const design = {
  designName: 'Generators',
  image: null,
  palette: [plum],
  hoop: { name: 'Test', widthMm: 120, heightMm: 120 },
  generators: { star: { kind: 'shape', shape: 'star', box: starBox, params: { points: 5, inner: 0.45 }, colorId: 'plum', name: 'Star', stitch: fill } },
  objects: [
    object('Box', 'plum', rect(-50, -45, 30, 25), fill),
    object('Curve', 'plum', line([-50, -12], [-20, -5]), running, { id: 'guide' }),
    object('Star', 'plum', rect(starBox.x, starBox.y, starBox.w, starBox.h), fill, { genId: 'star' }),
    object('Quilt', 'plum', rect(15, 5, 30, 30), quilt),
    object('Patch 1', 'plum', rect(-50, 10, 12, 12), patch, { id: 'p1' }),
    object('Patch 2', 'plum', rect(-30, 10, 12, 12), patch, { id: 'p2' }),
  ],
};

let h;
let session;
before(async () => {
  h = await panelsSession(design);
  session = h.session;
});
after(() => h?.close());

const objects = () => h.page('() => tessalineCanvas.design().objects');
/** Clicks the canvas at a design point, as the mouse would. */
async function clickCanvasAt(x, y) {
  const at = await h.page(
    `(x, y) => {
    const f = document.querySelector('.lq-canvas-frame').getBoundingClientRect();
    const v = tessalineCanvas.view().viewport;
    return { x: Math.round(f.left + v.tx + x * v.scale), y: Math.round(f.top + v.ty + y * v.scale) };
  }`,
    x,
    y,
  );
  const move = { type: 'pointerMove', origin: 'viewport', duration: 0, x: at.x, y: at.y };
  await session.client.performActions([
    {
      type: 'pointer',
      id: 'mouse',
      parameters: { pointerType: 'mouse' },
      actions: [move, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }],
    },
  ]);
  await session.client.releaseActions();
}

describe('the design panel', () => {
  test('bundling the two patches and stopping once for all tacks', async () => {
    await h.openPanel('design');
    await until('the patch panel', async () => (await h.count('[data-testid="patch-panel"]')) === 1);
    await h.click('[data-testid="patch-panel"] .switch-control');
    await until('the tack stop choice', async () => (await h.count('[data-testid="patch-tack-stops"]')) === 1);
    await h.choose('[data-testid="patch-tack-stops"]', 'once');
    await h.screenshot('patches');
  });
});

describe('the properties panel', () => {
  test('choosing a quilt pattern from its pictures', async () => {
    await h.page('() => tessalineCanvas.select(["quilt"])');
    await h.openPanel('props');
    await h.click('[data-testid="quilt-pattern"]');
    await until('the pattern pictures', async () => (await h.count('[data-testid="quilt-pattern-list"] polyline')) >= 13, 30000);
    await h.screenshot('quilt-patterns');
    const before = await h.text('[data-testid="quilt-pattern"]');
    await h.click('[data-testid="quilt-option-stars"]');
    await until('the stars chosen', async () => (await h.text('[data-testid="quilt-pattern"]')) !== before);
    assert.equal(await h.count('[data-testid="quilt-pattern-list"]'), 0);
  });

  test('giving the star seven points', async () => {
    await h.page('() => tessalineCanvas.select(["star"])');
    await until('the shape panel', async () => (await h.count('[data-testid="shape-panel"]')) === 1);
    const anchors = async () => (await objects()).find((o) => o.id === 'star').anchors;
    const input = await h.element('[data-testid="shape-param-points"] input');
    await session.client.elementClear(input);
    await session.client.elementSendKeys(input, '7\uE007');
    await until('a seven-pointed star', async () => (await anchors()) === 14);
    await h.screenshot('shape-panel');
  });

  test('binding the box to the curve clicked on the canvas', async () => {
    await h.page('() => tessalineCanvas.select(["box"])');
    await h.click('[data-testid="fill-guide-bind"]');
    await until('the picking hint', async () => (await h.attr('[data-testid="fill-guide-bind"]', 'aria-pressed')) === 'true');
    await clickCanvasAt(-35, -8.5);
    await until('the bound curve', async () => ((await h.text('[data-testid="fill-guide-status"]')) ?? '').includes('Curve'));
    assert.deepEqual(await h.page('() => tessalineCanvas.design().selection'), ['box']);
    await h.screenshot('fill-guide');
  });

  test('making a radial pattern around a clicked point and changing its count', async () => {
    await h.page('() => tessalineCanvas.select(["p2"])');
    const before = (await objects()).length;
    await h.click('[data-testid="pattern-radial"]');
    await until('the pivot hint', async () => (await h.count('[data-testid="pattern-radial-picking"]')) === 1);
    await clickCanvasAt(-24, 40);
    await until('six copies around the point', async () => (await objects()).length === before + 5, 15000);
    await until('the pattern panel', async () => (await h.count('[data-testid="pattern-panel"]')) === 1);
    const count = await h.element('[data-testid="pattern-count"] input');
    await session.client.elementClear(count);
    await session.client.elementSendKeys(count, '4\uE007');
    await until('four copies', async () => (await objects()).length === before + 3, 15000);
    await h.screenshot('radial-pattern');
  });

  test('the tablet keypad edits a number field', { skip: 'needs a tablet shell: the keypad is shown only on iPad and Android' }, () => {});
});
