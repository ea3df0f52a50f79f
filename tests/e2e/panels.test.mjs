// The sidebar in the real application, used as a new user uses it: select a
// fill, scrub its row spacing (press, hold, drag) and watch the stitches and
// the stitch count follow, switch it to running and back, resize the
// sidebar, and float the properties panel and dock it again.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { isolatedEnvironment, launch, screenshot as shoot, until } from './harness.mjs';

const corner = (x, y) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
const rect = (x, y, w, h) => ({ subpaths: [{ closed: true, anchors: [corner(x, y), corner(x + w, y), corner(x + w, y + h), corner(x, y + h)] }] });
const fill = { mode: 'fill', angleDeg: 45, spacingMm: 0.4, maxStitchLenMm: 4, pullCompMm: 0.2, underlay: 'none' };

const design = {
  designName: 'Panels', image: null,
  palette: [{ id: 'plum', hex: '#7a2a8c', name: 'Plum', locked: false }],
  hoop: { name: 'Test', widthMm: 100, heightMm: 100 },
  objects: [{ id: 'box', name: 'Box', colorId: 'plum', visible: true, locked: false, params: fill, path: rect(20, 20, 50, 40) }],
};

let isolated;
let session;

const page = (expr, ...args) => session.script(`const done = arguments[arguments.length - 1];
  Promise.resolve((${expr})(...Array.from(arguments).slice(0, -1))).then(done, (e) => done({ error: String(e && e.message || e) }));`, ...args);
const screenshot = (name) => shoot(session, `panels-${name}`);
const element = async (css) => Object.values(await session.client.findElement('css selector', css))[0];
const click = async (css) => session.client.elementClick(await element(css));
const rectOf = async (css) => session.client.getElementRect(await element(css));
const text = (css) => page('(css) => document.querySelector(css)?.textContent ?? null', css);
const inputValue = (css) => page('(css) => document.querySelector(css)?.value ?? null', css);
const stitchCount = async () => {
  const shown = await text('[data-testid="status-stitches"]');
  const digits = shown?.split(':')[1]?.trim() ?? '';
  return /\d/.test(digits) ? Number(digits.replace(/[^\d]/g, '')) : null;
};
/** Chooses an option of a select as a user does: the select, then the option. */
async function choose(selectCss, value) {
  await click(selectCss);
  await click(`${selectCss} option[value="${value}"]`);
  await until(`${selectCss} showing ${value}`, async () => (await inputValue(selectCss)) === value, 5000);
}

before(async () => {
  isolated = isolatedEnvironment();
  session = await launch({ env: isolated.env, termsAccepted: true });
  await until('the sidebar', () => session.script(`arguments[0](!!globalThis.tessalineCanvas && !!document.querySelector('[data-testid="sidebar"]'))`), 40000);
  await page('(p) => tessalineCanvas.load(p)', design);
  await page('() => tessalineCanvas.select(["box"])');
  await until('the properties of the box', async () => (await inputValue('[data-testid="mode-select"]')) === 'fill');
});
after(async () => {
  await session?.close().catch(() => {});
  isolated?.remove();
});

describe('the properties panel', () => {
  test('scrubbing the row spacing changes the stitches and the stitch count', async () => {
    const before = await until('a stitch count', stitchCount, 30000);
    const pixelsBefore = await page('() => tessalineCanvas.layer()');
    await screenshot('fill-before-scrub');
    const field = await rectOf('[data-testid="param-spacingMm"] input');
    const x = Math.round(field.x + field.width / 2);
    const y = Math.round(field.y + field.height / 2);
    const moves = [6, 12, 18, 24, 30].map((dx) => ({ type: 'pointerMove', origin: 'viewport', duration: 30, x: x + dx, y }));
    await session.client.performActions([{
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [{ type: 'pointerMove', origin: 'viewport', duration: 0, x, y }, { type: 'pointerDown', button: 0 }, { type: 'pause', duration: 250 }, ...moves, { type: 'pointerUp', button: 0 }],
    }]);
    await session.client.releaseActions();
    // 30 px at a step of 0.01 mm, two digits: five steps.
    assert.equal(await inputValue('[data-testid="param-spacingMm"] input'), '0.45');
    const afterCount = await until('a new stitch count', async () => {
      const n = await stitchCount();
      return n !== null && n !== before ? n : null;
    }, 30000);
    assert.ok(afterCount < before, `wider rows sew fewer stitches: ${afterCount} < ${before}`);
    await until('the canvas redrawn', async () => JSON.stringify(await page('() => tessalineCanvas.layer()')) !== JSON.stringify(pixelsBefore), 15000);
    await screenshot('fill-after-scrub');
  });

  test('switching to running and back restores the fill parameters', async () => {
    await choose('[data-testid="mode-select"]', 'running');
    await until('the running fields', async () => (await inputValue('[data-testid="param-stitchLenMm"] input')) !== null);
    assert.equal(await inputValue('[data-testid="param-spacingMm"] input'), null);
    await screenshot('running');
    await choose('[data-testid="mode-select"]', 'fill');
    await until('the fill fields', async () => (await inputValue('[data-testid="param-spacingMm"] input')) === '0.45');
  });
});

describe('the sidebar', () => {
  test('resizing the sidebar by its edge', async () => {
    const sidebar = await rectOf('[data-testid="sidebar"]');
    const edge = await rectOf('[data-testid="sidebar-resizer"]');
    const x = Math.round(edge.x + edge.width / 2);
    const y = Math.round(edge.y + 200);
    await session.client.performActions([{
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [{ type: 'pointerMove', origin: 'viewport', duration: 0, x, y }, { type: 'pointerDown', button: 0 },
        { type: 'pointerMove', origin: 'viewport', duration: 100, x: x - 100, y }, { type: 'pointerUp', button: 0 }],
    }]);
    await session.client.releaseActions();
    const wider = await rectOf('[data-testid="sidebar"]');
    assert.ok(Math.abs(wider.width - sidebar.width - 100) <= 2, `the sidebar grew by 100 px: ${sidebar.width} to ${wider.width}`);
    assert.equal(await page('() => localStorage.getItem("loomquill.sidebarWidth")'), String(Math.round(wider.width)));
    await screenshot('resized');
  });

  test('floating the properties panel and docking it again', async () => {
    await click('[data-testid="sidebar-detach"]');
    await until('a floating panel', async () => (await text('[data-testid="panel-float-props"]')) !== null);
    assert.equal(await inputValue('[data-testid="panel-float-props"] [data-testid="mode-select"]'), 'fill');
    await screenshot('floating');
    await click('[data-testid="panel-dock-props"]');
    await until('the docked panel', async () => (await text('[data-testid="panel-float-props"]')) === null && (await inputValue('[data-testid="sidebar"] [data-testid="mode-select"]')) === 'fill');
    await screenshot('docked');
  });
});
