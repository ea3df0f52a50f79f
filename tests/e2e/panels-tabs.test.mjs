// Tabs in the real application, used as a new user uses them: open a
// second tab, rename it (a blank name keeps the old one), change its design
// and close it, answering the question about unsaved work first with
// "cancel", then with "OK".
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { until } from './harness.mjs';
import { fill, panelsSession, plum, rect } from './panels-session.mjs';

const design = {
  designName: 'First',
  image: null,
  palette: [plum],
  hoop: { name: 'Test', widthMm: 100, heightMm: 100 },
  objects: [{ id: 'box', name: 'Box', colorId: 'plum', visible: true, locked: false, params: fill, path: rect(-20, -20, 40, 40) }],
};

let h;
before(async () => {
  h = await panelsSession(design);
});
after(() => h?.close());

const tabNames = () => h.texts('[data-testid="tab"] .tab-name');

async function rename(typed) {
  const tab = await h.rectOf('[data-testid="tab"][aria-selected="true"]');
  const at = { type: 'pointerMove', origin: 'viewport', duration: 0, x: Math.round(tab.x + 20), y: Math.round(tab.y + tab.height / 2) };
  const press = [
    { type: 'pointerDown', button: 0 },
    { type: 'pointerUp', button: 0 },
  ];
  await h.session.client.performActions([
    { type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [at, ...press, { type: 'pause', duration: 120 }, ...press] },
  ]);
  await h.session.client.releaseActions();
  await h.session.client.elementSendKeys(await h.element('[data-testid="tab-rename"]'), `${typed}\uE007`);
  await until('the rename field closed', async () => (await h.count('[data-testid="tab-rename"]')) === 0);
}

describe('tabs', () => {
  test('renaming a tab and closing a dirty one after the question', async () => {
    await until('one tab', async () => JSON.stringify(await tabNames()) === '["First"]');
    await h.click('[data-testid="tab-new"]');
    await until('two tabs', async () => (await h.count('[data-testid="tab"]')) === 2);
    await h.page('(p) => tessalineCanvas.load(p)', { ...design, designName: 'Second' });
    await until('the second design', async () => JSON.stringify(await tabNames()) === '["First","Second"]');

    await rename('   ');
    assert.deepEqual(await tabNames(), ['First', 'Second']);
    await rename('Rose');
    await until('the renamed tab', async () => JSON.stringify(await tabNames()) === '["First","Rose"]');
    assert.equal(await h.count('[data-testid="tab"][aria-selected="true"] .unsaved'), 1, 'a rename is an unsaved change');
    await h.screenshot('tabs');

    await h.click('[data-testid="tab"][aria-selected="true"] [data-testid="tab-close"]');
    assert.match(await h.session.client.getAlertText(), /unsaved/);
    await h.session.client.dismissAlert();
    assert.deepEqual(await tabNames(), ['First', 'Rose']);

    await h.click('[data-testid="tab"][aria-selected="true"] [data-testid="tab-close"]');
    await h.session.client.acceptAlert();
    await until('the first tab alone', async () => JSON.stringify(await tabNames()) === '["First"]');
    assert.equal(await h.attr('[data-testid="tab"]', 'aria-selected'), 'true');
  });
});
