// The sidebar in the real application, used as a new user uses it: select a
// fill, scrub its row spacing (press, hold, drag) and watch the stitches and
// the stitch count follow, switch it to running and back, resize the
// sidebar, and float the properties panel and dock it again.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { until } from './harness.mjs';
import { fill, panelsSession, plum, rect } from './panels-session.mjs';

const design = {
  designName: 'Panels',
  image: null,
  palette: [plum],
  hoop: { name: 'Test', widthMm: 100, heightMm: 100 },
  objects: [{ id: 'box', name: 'Box', colorId: 'plum', visible: true, locked: false, params: fill, path: rect(20, 20, 50, 40) }],
};

let h;
let session;
const stitchCount = async () => {
  const shown = await h.text('[data-testid="status-stitches"]');
  const digits = shown?.split(':')[1]?.trim() ?? '';
  return /\d/.test(digits) ? Number(digits.replace(/[^\d]/g, '')) : null;
};

before(async () => {
  h = await panelsSession(design);
  session = h.session;
  await h.page('() => tessalineCanvas.select(["box"])');
  await until('the properties of the box', async () => (await h.inputValue('[data-testid="mode-select"]')) === 'fill');
});
after(() => h?.close());

describe('the properties panel', () => {
  test('scrubbing the row spacing changes the stitches and the stitch count', async () => {
    const before = await until('a stitch count', stitchCount, 30000);
    const pixelsBefore = await h.page('() => tessalineCanvas.layer()');
    await h.screenshot('fill-before-scrub');
    const field = await h.rectOf('[data-testid="param-spacingMm"] input');
    const x = Math.round(field.x + field.width / 2);
    const y = Math.round(field.y + field.height / 2);
    const moves = [6, 12, 18, 24, 30].map((dx) => ({ type: 'pointerMove', origin: 'viewport', duration: 30, x: x + dx, y }));
    await session.client.performActions([
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', origin: 'viewport', duration: 0, x, y },
          { type: 'pointerDown', button: 0 },
          { type: 'pause', duration: 250 },
          ...moves,
          { type: 'pointerUp', button: 0 },
        ],
      },
    ]);
    await session.client.releaseActions();
    // 30 px at a step of 0.01 mm, two digits: five steps.
    assert.equal(await h.inputValue('[data-testid="param-spacingMm"] input'), '0.45');
    const afterCount = await until(
      'a new stitch count',
      async () => {
        const n = await stitchCount();
        return n !== null && n !== before ? n : null;
      },
      30000,
    );
    assert.ok(afterCount < before, `wider rows sew fewer stitches: ${afterCount} < ${before}`);
    await until('the canvas redrawn', async () => JSON.stringify(await h.page('() => tessalineCanvas.layer()')) !== JSON.stringify(pixelsBefore), 15000);
    await h.screenshot('fill-after-scrub');
  });

  test('switching to running and back restores the fill parameters', async () => {
    await h.choose('[data-testid="mode-select"]', 'running');
    await until('the running fields', async () => (await h.inputValue('[data-testid="param-stitchLenMm"] input')) !== null);
    assert.equal(await h.inputValue('[data-testid="param-spacingMm"] input'), null);
    await h.screenshot('running');
    await h.choose('[data-testid="mode-select"]', 'fill');
    await until('the fill fields', async () => (await h.inputValue('[data-testid="param-spacingMm"] input')) === '0.45');
    // One palette colour: the gradient has no second colour to blend into.
    assert.ok(
      (await h.texts('.checkbox-field.disabled')).some((x) => x.startsWith('Gradient')),
      'the gradient switch is disabled',
    );
  });
});

describe('the sidebar', () => {
  test('resizing the sidebar by its edge', async () => {
    const sidebar = await h.rectOf('[data-testid="sidebar"]');
    const edge = await h.rectOf('[data-testid="sidebar-resizer"]');
    const x = Math.round(edge.x + edge.width / 2);
    const y = Math.round(edge.y + 200);
    await session.client.performActions([
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', origin: 'viewport', duration: 0, x, y },
          { type: 'pointerDown', button: 0 },
          { type: 'pointerMove', origin: 'viewport', duration: 100, x: x - 100, y },
          { type: 'pointerUp', button: 0 },
        ],
      },
    ]);
    await session.client.releaseActions();
    const wider = await h.rectOf('[data-testid="sidebar"]');
    assert.ok(Math.abs(wider.width - sidebar.width - 100) <= 2, `the sidebar grew by 100 px: ${sidebar.width} to ${wider.width}`);
    assert.equal(await h.page('() => localStorage.getItem("loomquill.sidebarWidth")'), String(Math.round(wider.width)));
    await h.screenshot('resized');
  });

  test('floating the properties panel and docking it again', async () => {
    await h.click('[data-testid="sidebar-detach"]');
    await until('a floating panel', async () => (await h.text('[data-testid="panel-float-props"]')) !== null);
    assert.equal(await h.inputValue('[data-testid="panel-float-props"] [data-testid="mode-select"]'), 'fill');
    await h.screenshot('floating');
    await h.click('[data-testid="panel-dock-props"]');
    await until(
      'the docked panel',
      async () =>
        (await h.text('[data-testid="panel-float-props"]')) === null && (await h.inputValue('[data-testid="sidebar"] [data-testid="mode-select"]')) === 'fill',
    );
    await h.screenshot('docked');
  });
});
