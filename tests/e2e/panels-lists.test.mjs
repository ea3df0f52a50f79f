// The palette and the object list in the real application, used as a new
// user uses them: add two SULKY threads from the catalogue and give one to
// the selected object; rename, hide and reorder objects in the list.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { until } from './harness.mjs';
import { fill, panelsSession, plum, rect } from './panels-session.mjs';

const design = {
  designName: 'Lists',
  image: null,
  palette: [plum],
  hoop: { name: 'Test', widthMm: 100, heightMm: 100 },
  objects: [
    { id: 'box', name: 'Box', colorId: 'plum', visible: true, locked: false, params: fill, path: rect(-40, -30, 30, 25) },
    { id: 'tile', name: 'Tile', colorId: 'plum', visible: true, locked: false, params: fill, path: rect(10, 5, 25, 25) },
  ],
};

let h;
let session;
before(async () => {
  h = await panelsSession(design);
  session = h.session;
});
after(() => h?.close());

describe('threads', () => {
  test('adding two SULKY threads from the catalogue and colouring the selection', async () => {
    await h.openPanel('design');
    await until('the palette', async () => (await h.count('[data-testid="palette-row"]')) === 1);
    await h.click('[data-testid="palette-add"]');
    await h.click('[data-testid="palette-add-thread"]');
    await until('the catalogue', async () => (await h.count('[data-testid="catalog-card"]')) > 0, 15000);
    await h.choose('[data-testid="catalog-series"]', 'sulky-40');
    await until('the SULKY cards', async () => (await h.count('[data-testid="catalog-card"]')) === 333, 15000);
    await session.client.elementSendKeys(await h.element('[data-testid="catalog-search"]'), 'rot');
    await until('the search typed', async () => (await h.inputValue('[data-testid="catalog-search"]')) === 'rot');
    // A search hides the cards it does not match; they stay in the page.
    const shownCard = '[data-testid="catalog-card"]:not([hidden])';
    await until('the red SULKY threads', async () => {
      const n = await h.count(shownCard);
      return n > 1 && n < 333;
    });
    // Under load the web process may answer before it has laid out the filtered cards: retry each click until it lands.
    for (const nth of [1, 2]) {
      const card = `:nth-child(${nth} of ${shownCard})`;
      await until(
        `card ${nth} chosen`,
        async () => {
          await h.click(card).catch(() => {});
          return (await h.attr(card, 'aria-pressed')) === 'true';
        },
        15000,
      );
    }
    await h.screenshot('catalogue');
    await h.click('[data-testid="catalog-add"]');
    await until('three palette rows', async () => (await h.count('[data-testid="palette-row"]')) === 3);
    assert.ok((await h.texts('[data-testid="palette-row"] .name')).slice(1).every((name) => name.startsWith('Gunold · SULKY 40 · ')));
    await h.screenshot('palette');

    await h.page('() => tessalineCanvas.select(["box"])');
    await h.openPanel('props');
    await until('the colour row', async () => (await h.count('[data-testid="color-swatch"]')) === 3);
    const threadSwatch = '[data-testid="color-swatch"]:nth-child(1 of [data-testid="color-swatch"]:not([data-color-id="plum"]))';
    const threadId = await h.attr(threadSwatch, 'data-color-id');
    await h.click(`[data-testid="color-swatch"][data-color-id="${threadId}"]`);
    await until(
      'the box in the thread colour',
      async () => (await h.attr(`[data-testid="color-swatch"][data-color-id="${threadId}"]`, 'aria-pressed')) === 'true',
    );
    await h.page('() => tessalineCanvas.select(["tile"])');
    await until('the tile still plum', async () => (await h.attr('[data-testid="color-swatch"][data-color-id="plum"]', 'aria-pressed')) === 'true');
    await h.page('() => tessalineCanvas.select(["box"])');
    await h.screenshot('coloured');
  });
});

describe('the object list', () => {
  test('renaming, hiding and reordering objects', async () => {
    await h.openPanel('objects');
    await until('two rows', async () => (await h.count('[data-testid="obj-row"]')) === 2);
    assert.deepEqual(await h.texts('[data-testid="obj-name"]'), ['Box', 'Tile']);

    // Read in the page once the row is laid out: the driver refuses the rectangle of a row still settling into the opened panel.
    const name = await until('the laid-out row', () =>
      h.page(() => {
        const r = document.querySelector('[data-testid="obj-row"][data-object-id="tile"] [data-testid="obj-name"]')?.getBoundingClientRect();
        return r && r.width > 0 && r.height > 0 ? { x: r.x, y: r.y, height: r.height } : null;
      }),
    );
    const at = { type: 'pointerMove', origin: 'viewport', duration: 0, x: Math.round(name.x + 10), y: Math.round(name.y + name.height / 2) };
    const press = [
      { type: 'pointerDown', button: 0 },
      { type: 'pointerUp', button: 0 },
    ];
    await session.client.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [at, ...press, ...press] }]);
    await session.client.releaseActions();
    // The rename field opens with the old name selected, so typing replaces it.
    await session.client.elementSendKeys(await h.element('[data-testid="obj-rename"]'), 'Leaf\uE007');
    await until('the renamed row', async () => JSON.stringify(await h.texts('[data-testid="obj-name"]')) === '["Box","Leaf"]');

    await h.click('[data-testid="obj-row"][data-object-id="box"] [data-testid="obj-visible"]');
    await until(
      'the box hidden',
      async () => (await h.attr('[data-testid="obj-row"][data-object-id="box"] [data-testid="obj-visible"]', 'aria-pressed')) === 'false',
    );
    assert.equal(await h.texts('[data-testid="objlist-show-all"]').then((t) => t[0]), 'Show all');

    await h.click('[data-testid="obj-row"][data-object-id="tile"] [data-testid="obj-up"]');
    await until('the leaf stitched first', async () => JSON.stringify(await h.texts('[data-testid="obj-name"]')) === '["Leaf","Box"]');
    const order = await h.page('() => tessalineCanvas.design().objects.map((o) => o.name)');
    assert.deepEqual(order, ['Leaf', 'Box']);
    await h.screenshot('object-list');
  });
});
