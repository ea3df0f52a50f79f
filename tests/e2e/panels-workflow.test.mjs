// The workflow panels in the real application: an object turned into an
// in-the-hoop project and changed to a raw-edge kind, a satin given a width
// profile, and the multi-hoop panel of a design that fits one hooping.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { until } from './harness.mjs';
import { fill, panelsSession, plum, rect } from './panels-session.mjs';

const design = {
  designName: 'Workflow',
  image: null,
  palette: [plum],
  hoop: { name: 'Test', widthMm: 100, heightMm: 100 },
  objects: [{ id: 'bag', name: 'Bag', colorId: 'plum', visible: true, locked: false, params: fill, path: rect(-30, -30, 60, 50) }],
};

let h;
before(async () => {
  h = await panelsSession(design);
  // Multi-hoop is a setting; the rail offers its panel only while it is on.
  await h.page(
    '() => { const key = "loomquill.settings.v1"; localStorage.setItem(key, JSON.stringify({ ...JSON.parse(localStorage.getItem(key) || "{}"), multiHoopEnabled: true })); window.beforeReload = true; location.reload(); }',
  );
  await until(
    'the reloaded sidebar',
    () =>
      h.session
        .script(`arguments[0](!globalThis.beforeReload && !!globalThis.tessalineCanvas && !!document.querySelector('[data-testid="rail-rehoop"]'))`)
        .catch(() => false),
    40000,
  );
  await h.page('(p) => tessalineCanvas.load(p)', design);
  await h.page('() => tessalineCanvas.select(["bag"])');
  await until('the properties of the bag', async () => (await h.inputValue('[data-testid="mode-select"]')) === 'fill');
});
after(() => h?.close());

describe('workflow panels', () => {
  test('an in-the-hoop object changed to raw edge has no openings', async () => {
    await h.choose('[data-testid="mode-select"]', 'ith');
    await until('the in-the-hoop panel', async () => (await h.count('[data-testid="ith-panel"]')) === 1);
    assert.equal(await h.inputValue('[data-testid="ith-kind"]'), 'turn-flat');
    assert.ok((await h.count('[data-testid="ith-opening-length"]')) >= 1, 'a turned bag has its turning opening');
    await h.screenshot('ith-turn-flat');
    await h.choose('[data-testid="ith-kind"]', 'raw-edge');
    await until('no openings', async () => (await h.count('[data-testid="ith-opening-length"]')) === 0);
    await h.screenshot('ith-raw-edge');
  });

  test('a satin with a width profile shows its editor', async () => {
    await h.choose('[data-testid="mode-select"]', 'satin');
    await until('the profile switch', async () => (await h.texts('.checkbox-field')).some((x) => x.startsWith('Width profile')));
    const row = await h.session.client.findElement('xpath', "//div[contains(@class, 'checkbox-field')][span[normalize-space(.)='Width profile']]");
    await h.session.client.elementClick(Object.values(row)[0]);
    await until('the width-profile editor', async () => (await h.count('[data-testid="width-profile"]')) === 1);
    await h.screenshot('width-profile');
  });

  test('the multi-hoop panel of a design that fits one hooping', async () => {
    await h.openPanel('rehoop');
    await until('the multi-hoop panel', async () => (await h.count('[data-testid="multihoop-fits"]')) === 1);
    await h.screenshot('multihoop');
  });
});
