// The palette and the object list in the real application, used as a new
// user uses them: add two SULKY threads from the catalogue and give one to
// the selected object; rename, hide and reorder objects in the list.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { isolatedEnvironment, launch, screenshot as shoot, until } from './harness.mjs';

const corner = (x, y) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
const rect = (x, y, w, h) => ({ subpaths: [{ closed: true, anchors: [corner(x, y), corner(x + w, y), corner(x + w, y + h), corner(x, y + h)] }] });
const fill = { mode: 'fill', angleDeg: 45, spacingMm: 0.5, maxStitchLenMm: 4, pullCompMm: 0.2, underlay: 'none' };

const design = {
  designName: 'Lists', image: null,
  palette: [{ id: 'plum', hex: '#7a2a8c', name: 'Plum', locked: false }],
  hoop: { name: 'Test', widthMm: 100, heightMm: 100 },
  objects: [
    { id: 'box', name: 'Box', colorId: 'plum', visible: true, locked: false, params: fill, path: rect(-40, -30, 30, 25) },
    { id: 'tile', name: 'Tile', colorId: 'plum', visible: true, locked: false, params: fill, path: rect(10, 5, 25, 25) },
  ],
};

let isolated;
let session;

const page = (expr, ...args) => session.script(`const done = arguments[arguments.length - 1];
  Promise.resolve((${expr})(...Array.from(arguments).slice(0, -1))).then(done, (e) => done({ error: String(e && e.message || e) }));`, ...args);
const screenshot = (name) => shoot(session, `panels-${name}`);
const element = async (css) => Object.values(await session.client.findElement('css selector', css))[0];
const elements = async (css) => (await session.client.findElements('css selector', css)).map((e) => Object.values(e)[0]);
const click = async (css) => session.client.elementClick(await element(css));
const count = (css) => page('(css) => document.querySelectorAll(css).length', css);
const texts = (css) => page('(css) => [...document.querySelectorAll(css)].map((e) => e.textContent.trim())', css);
const attr = (css, name) => page('(css, name) => document.querySelector(css)?.getAttribute(name) ?? null', css, name);
const inputValue = (css) => page('(css) => document.querySelector(css)?.value ?? null', css);
async function choose(selectCss, value) {
  await click(selectCss);
  await click(`${selectCss} option[value="${value}"]`);
  await until(`${selectCss} showing ${value}`, async () => (await inputValue(selectCss)) === value, 5000);
}
async function openPanel(id) {
  if ((await attr(`[data-testid="rail-${id}"]`, 'aria-pressed')) !== 'true') await click(`[data-testid="rail-${id}"]`);
}

before(async () => {
  isolated = isolatedEnvironment();
  session = await launch({ env: isolated.env, termsAccepted: true });
  await until('the sidebar', () => session.script(`arguments[0](!!globalThis.tessalineCanvas && !!document.querySelector('[data-testid="sidebar"]'))`), 40000);
  await page('(p) => tessalineCanvas.load(p)', design);
});
after(async () => {
  await session?.close().catch(() => {});
  isolated?.remove();
});

describe('threads', () => {
  test('adding two SULKY threads from the catalogue and colouring the selection', async () => {
    await openPanel('design');
    await until('the palette', async () => (await count('[data-testid="palette-row"]')) === 1);
    await click('[data-testid="palette-add"]');
    await click('[data-testid="palette-add-thread"]');
    await until('the catalogue', async () => (await count('[data-testid="catalog-card"]')) > 0, 15000);
    await choose('[data-testid="catalog-series"]', 'sulky-40');
    await until('the SULKY cards', async () => (await count('[data-testid="catalog-card"]')) === 333, 15000);
    await session.client.elementSendKeys(await element('[data-testid="catalog-search"]'), 'rot');
    await until('the red SULKY threads', async () => { const n = await count('[data-testid="catalog-card"]'); return n > 1 && n < 333; });
    const [first, second] = await elements('[data-testid="catalog-card"]');
    await session.client.elementClick(first);
    await session.client.elementClick(second);
    await screenshot('catalogue');
    await click('[data-testid="catalog-add"]');
    await until('three palette rows', async () => (await count('[data-testid="palette-row"]')) === 3);
    assert.ok((await texts('[data-testid="palette-row"] .name')).slice(1).every((name) => name.startsWith('Gunold · SULKY 40 · ')));
    await screenshot('palette');

    await page('() => tessalineCanvas.select(["box"])');
    await openPanel('props');
    await until('the colour row', async () => (await count('[data-testid="color-swatch"]')) === 3);
    const threadSwatch = '[data-testid="color-swatch"]:nth-child(1 of [data-testid="color-swatch"]:not([data-color-id="plum"]))';
    const threadId = await attr(threadSwatch, 'data-color-id');
    await click(`[data-testid="color-swatch"][data-color-id="${threadId}"]`);
    await until('the box in the thread colour', async () => (await attr(`[data-testid="color-swatch"][data-color-id="${threadId}"]`, 'aria-pressed')) === 'true');
    await page('() => tessalineCanvas.select(["tile"])');
    await until('the tile still plum', async () => (await attr('[data-testid="color-swatch"][data-color-id="plum"]', 'aria-pressed')) === 'true');
    await page('() => tessalineCanvas.select(["box"])');
    await screenshot('coloured');
  });
});

describe('the object list', () => {
  test('renaming, hiding and reordering objects', async () => {
    await openPanel('objects');
    await until('two rows', async () => (await count('[data-testid="obj-row"]')) === 2);
    assert.deepEqual(await texts('[data-testid="obj-name"]'), ['Box', 'Tile']);

    const name = await session.client.getElementRect(await element('[data-testid="obj-row"][data-object-id="tile"] [data-testid="obj-name"]'));
    const at = { type: 'pointerMove', origin: 'viewport', duration: 0, x: Math.round(name.x + 10), y: Math.round(name.y + name.height / 2) };
    const press = [{ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }];
    await session.client.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [at, ...press, ...press] }]);
    await session.client.releaseActions();
    // The rename field opens with the old name selected, so typing replaces it.
    await session.client.elementSendKeys(await element('[data-testid="obj-rename"]'), 'Leaf\uE007');
    await until('the renamed row', async () => JSON.stringify(await texts('[data-testid="obj-name"]')) === '["Box","Leaf"]');

    await click('[data-testid="obj-row"][data-object-id="box"] [data-testid="obj-visible"]');
    await until('the box hidden', async () => (await attr('[data-testid="obj-row"][data-object-id="box"] [data-testid="obj-visible"]', 'aria-pressed')) === 'false');
    assert.equal(await texts('[data-testid="objlist-show-all"]').then((t) => t[0]), 'Show all');

    await click('[data-testid="obj-row"][data-object-id="tile"] [data-testid="obj-up"]');
    await until('the leaf stitched first', async () => JSON.stringify(await texts('[data-testid="obj-name"]')) === '["Leaf","Box"]');
    const order = await page('() => tessalineCanvas.design().objects.map((o) => o.name)');
    assert.deepEqual(order, ['Leaf', 'Box']);
    await screenshot('object-list');
  });
});
