// A new user's design wider than the hoop (multi-hoop is on, as it is by
// default; the design comes in through the canvas's test hook) played in
// the preview panel: the preview plays the first
// hoop frame, then, after "›", the second, each no larger than the hoop.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { designOf, fill, object, plum, rect, teal } from './designs.mjs';
import { isolatedEnvironment, launch, screenshot, until } from './harness.mjs';

// 250 x 150 mm in a 200 x 200 mm hoop: two frames side by side, a tall plum field left and a lower teal field right.
const design = designOf(
  'Banner',
  { name: 'Test', widthMm: 200, heightMm: 200 },
  [plum, teal],
  [
    object('Left', 'plum', rect(-125, -75, 110, 150), { ...fill, spacingMm: 0.6 }),
    object('Right', 'teal', rect(15, -50, 110, 100), { ...fill, spacingMm: 0.6 }),
  ],
);

let isolated, session;
const page = (body, ...args) => session.page(body, ...args);
const present = (selector) => page('(s) => !!document.querySelector(s)', selector);
const text = (selector) => page('(s) => document.querySelector(s)?.textContent?.trim() ?? null', selector);
const click = async (selector) => session.client.elementClick(await session.element(selector));
const shot = (name) => screenshot(session, `player-multihoop-${name}`);
const inPanel = (selector) => `[data-testid="preview-panel"] ${selector}`;
async function menu(name, key) {
  await click(`[data-testid="menu-${name}"]`);
  await click(`.toolbar-menu-popup [data-key="${key}"]`);
}
const counter = async () =>
  (await text(inPanel('[data-testid="player-counter"]')))
    ?.match(/(\d+) of (\d+)/)
    ?.slice(1)
    .map(Number) ?? [0, 0];
/** The preview statistics' size, "w × h mm", as numbers. */
const size = async () =>
  (
    await page(() => {
      const terms = [...document.querySelectorAll('[data-testid="preview-panel"] .stats dt')];
      return terms.find((dt) => dt.textContent.trim() === 'Size')?.nextElementSibling?.textContent ?? '';
    })
  )
    .match(/[\d.,]+/g)
    .map((v) => Number(v.replace(',', '.')));

/** Plays the shown plan at 16x until the player stands at its end. */
async function playThrough() {
  await click(inPanel('[data-testid="player-speed-16"]'));
  await click(inPanel('[data-testid="player-play"]'));
  await until('the player moves', async () => (await counter())[0] > 0 && (await counter())[0] < (await counter())[1], 10000);
  await until(
    'the player passes a third',
    async () => {
      const [i, n] = await counter();
      return i > n / 3;
    },
    60000,
  );
}

/** Frame k fits the hoop, the step past its end is off, and it plays; then a screenshot. */
async function frameShown(k, closedStep) {
  const [w, h] = await size();
  assert.ok(w <= 200 && h <= 200, `frame ${k} fits the hoop: ${w} × ${h}`);
  assert.equal(await page((s) => document.querySelector(s).disabled, `[data-testid="preview-frame-${closedStep}"]`), true);
  await playThrough();
  await shot(`frame-${k}`);
}

before(async () => {
  isolated = isolatedEnvironment();
  session = await launch({ env: isolated.env, termsAccepted: true });
  await until('the editor', () => present('[data-testid="app-frame"]'), 40000);
});

after(async () => {
  await session?.close().catch(() => {});
  isolated?.remove();
});

test('multi-hoop is on in the settings of a new user', async () => {
  await menu('file', 'settings');
  await until('the settings', () => present('.settings-dialog'));
  await click('.settings-tabs [data-tab="multihoop"]');
  assert.equal(await page(() => document.querySelector('[data-testid="settings-multihoop"] input').checked), true);
  await click('.settings-dialog .modal-footer .btn-primary');
  await until('the settings closed', async () => !(await present('.modal-backdrop')));
});

test('the design plays in the preview frame by frame', async () => {
  await until('the canvas hook', () => page(() => !!globalThis.tessalineCanvas), 30000);
  await page('(p) => tessalineCanvas.load(p)', design);
  await until('the loaded design', async () => (await text('.lq-tabbar [aria-selected="true"] .tab-name')) === 'Banner', 10000);
  await click('[data-testid="rail-preview"]');
  await until('the frame label', async () => (await text(inPanel('[data-testid="preview-frame-label"]'))) === 'Hooping 1 of 2', 30000);
  await until('the first frame’s plan', async () => (await counter())[1] > 100, 60000);
  const [, firstCount] = await counter();
  await frameShown(1, 'prev');

  await click(inPanel('[data-testid="preview-frame-next"]'));
  await until('the second frame', async () => (await text(inPanel('[data-testid="preview-frame-label"]'))) === 'Hooping 2 of 2');
  await until(
    'the second frame’s plan',
    async () => {
      const [i, n] = await counter();
      return n > 100 && n !== firstCount && i === n;
    },
    60000,
  );
  await frameShown(2, 'next');

  await click(inPanel('[data-testid="preview-frame-prev"]'));
  await until('the first frame again', async () => (await counter())[1] === firstCount, 30000);
});
