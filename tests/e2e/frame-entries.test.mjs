// The frame says the truth to a new user: a first start in English names the
// new tab in English (and Save still asks for a name), every toolbar and rail
// entry answers without a crash screen or a stitch-type message, mirroring
// from the rail follows the turned view, a touch-first window has its larger
// targets, and the test matrix keeps its numbers in range. File dialogs are
// answered (cancelled) by the scripted portal.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { designOf, object, rect, standardFill, thread } from './designs.mjs';
import { isolatedEnvironment, launch, screenshot, startPortal, until } from './harness.mjs';

/** A tall block on the left and a small flag at its top right: a mirror shows at once which way it went. */
const flagDesign = designOf(
  'Flag',
  { name: 'Test (100 × 100 mm)', widthMm: 100, heightMm: 100 },
  [thread('pole', '#1565c0', 'Pole'), thread('flag', '#c62828', 'Flag')],
  [object('pole', 'pole', rect(-30, -30, 20, 60), standardFill), object('flag', 'flag', rect(10, -30, 10, 10), standardFill)],
);

let isolated, portal, session;
const env = () => ({ ...isolated.env, GTK_USE_PORTAL: '1', LANG: 'en_US.UTF-8', LANGUAGE: 'en_US' });
const shot = (name) => screenshot(session, `frame-entries-${name}`);
const page = (body, ...args) => session.page(body, ...args);
const present = (selector) => page('(s) => !!document.querySelector(s)', selector);
const text = (selector) => page('(s) => document.querySelector(s)?.textContent?.trim() ?? null', selector);
const toastText = () => text('[data-testid="toast"] span');
const dismissToasts = () => page(() => document.querySelectorAll('[data-testid="toast"] button').forEach((b) => b.click()));
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const ESC = '\uE00C';
const keys = (...values) => session.keys(...values);

const click = (selector) => session.click(selector);
async function menuKeys(name) {
  await click(`[data-testid="menu-${name}"]`);
  await until(`the ${name} menu`, () => present('.toolbar-menu-popup'));
  const found = await page(() =>
    [...document.querySelectorAll('.toolbar-menu-popup [data-key]')].map((e) => ({
      key: e.dataset.key,
      disabled: e.disabled || e.getAttribute('aria-disabled') === 'true',
    })),
  );
  await click(`[data-testid="menu-${name}"]`);
  await until('the menu closed', async () => !(await present('.toolbar-menu-popup')));
  return found;
}
/** Closes whatever a click opened: dialogs one after the other, a menu, the shape flyout, contour drawing. */
async function closeAll() {
  for (let i = 0; i < 4 && (await present('.modal-backdrop, .toolbar-menu-popup, .shape-flyout, [data-testid="contour-strip"]')); i++) {
    await keys(ESC);
    await pause(150);
  }
}
/** What a click left on screen that a user must never see. */
async function assertNoFault(what) {
  assert.equal(await present('.crash-screen'), false, `${what} shows the crash screen`);
  const said = (await toastText()) ?? '';
  assert.doesNotMatch(said, /stitch type|cannot be calculated/i, `${what} answers with the stitch-type message`);
  return said;
}

before(async () => {
  isolated = isolatedEnvironment();
  portal = await startPortal(isolated.home, env());
  // Every file dialog of these tests is cancelled.
  portal.answer(Array(40).fill(null));
  // A first start: no stored language and no accepted terms, on a system set to English.
  session = await launch({ env: env() });
});

after(async () => {
  await session?.close().catch(() => {});
  await portal?.stop();
  isolated?.remove();
});

test('a first start in English names the new tab "New design", and Save still asks for a name', async () => {
  await until('the terms', () => present('[data-testid="terms-accept"]'), 40000);
  assert.equal(await page(() => document.documentElement.lang), 'en', 'the system language, nothing stored');
  assert.equal(await page(() => localStorage.getItem('loomquill.locale')), null);
  // Reading the terms to their end enables "accept".
  const box = await session.client.getElementRect(await session.element('[data-testid="terms-text"]'));
  const wheel = {
    type: 'scroll',
    x: Math.round(box.x + box.width / 2),
    y: Math.round(box.y + box.height / 2),
    deltaX: 0,
    deltaY: 400,
    duration: 0,
    origin: 'viewport',
  };
  for (let i = 0; i < 30 && (await page(() => document.querySelector('[data-testid="terms-accept"]').disabled)); i++)
    await session.client.performActions([{ type: 'wheel', id: 'wheel', actions: [wheel] }]);
  await shot('first-start-terms');
  await click('[data-testid="terms-accept"]');
  await until('the editor', async () => (await present('[data-testid="app-frame"]')) && (await page(() => !!globalThis.tessalineCanvas)), 40000);
  assert.equal(await text('[data-testid="tab"] .tab-name'), 'New design');
  assert.equal(await page(() => tessalineCanvas.design().objects.length), 0);
  await shot('first-start-editor');
  await page('(p) => tessalineCanvas.load({ ...p, designName: "Neues Design" })', flagDesign);
  assert.equal(await text('[data-testid="tab"] .tab-name'), 'New design', 'the stored default name shows in English');
  await click('[data-testid="menu-file"]');
  await click('.toolbar-menu-popup [data-key="save"]');
  await until('the name question', () => present('[data-testid="nudge-name"]'));
  await shot('name-question');
  await closeAll();
  // The worksheet heads the sheet with the name the tab shows.
  await click('[data-testid="menu-export"]');
  await click('.toolbar-menu-popup [data-key="worksheet"]');
  await until('the worksheet', () => present('[data-testid="worksheet-sheet"] h1'), 30000);
  assert.equal(await text('[data-testid="worksheet-sheet"] h1'), 'New design');
  await shot('first-start-worksheet');
  await closeAll();
});

test('every toolbar and rail entry clicked once shows neither the crash screen nor a stitch-type message', async () => {
  await page('(p) => tessalineCanvas.load(p)', flagDesign);
  const answered = {};
  for (const name of ['file', 'edit', 'import', 'export']) {
    for (const { key, disabled } of await menuKeys(name)) {
      if (disabled || key.startsWith('recent')) continue;
      await dismissToasts();
      await page('(p) => tessalineCanvas.load(p)', flagDesign);
      await page(() => tessalineCanvas.select(['pole']));
      await click(`[data-testid="menu-${name}"]`);
      await click(`.toolbar-menu-popup [data-key="${key}"]`);
      await pause(600);
      answered[`${name}.${key}`] = await assertNoFault(`${name} ▸ ${key}`);
      if (key === 'help' || name === 'import') await shot(`${name}-${key}`);
      await closeAll();
    }
  }
  assert.equal(
    (await menuKeys('file')).some((e) => e.key === 'handoff'),
    true,
    'Send to device in the shell, where hand-off is offered',
  );
  assert.doesNotMatch(answered['file.help'], /not available/, 'File ▸ Manual opens the manual');
  assert.ok(
    portal.calls().some((c) => c.method === 'OpenFile'),
    'Import ▸ SVG asks the system for a file',
  );

  await page('(p) => tessalineCanvas.load(p)', flagDesign);
  await page(() => tessalineCanvas.select(['pole', 'flag']));
  const rail = await page(() =>
    [...document.querySelectorAll('[data-testid="tool-rail"] button')].map((b) => ({ help: b.dataset.help, disabled: b.disabled })),
  );
  for (const { help, disabled } of rail) {
    if (disabled) continue;
    await dismissToasts();
    await page(() => tessalineCanvas.select(['pole', 'flag']));
    await click(`[data-testid="tool-rail"] [data-help="${help}"]`);
    await pause(300);
    answered[`rail.${help}`] = await assertNoFault(`rail ${help}`);
    await closeAll();
    assert.equal(await present('.shape-flyout, [data-testid="contour-strip"]'), false, `rail ${help} left something open`);
    await page(() => tessalineCanvas.setTool('select'));
  }
  assert.doesNotMatch(answered['rail.text'], /not available/);
});

test('after a quarter turn of the view, mirroring from the rail flips the design left-right on screen', async () => {
  await page('(p) => tessalineCanvas.load(p)', flagDesign);
  await click('[data-testid="view-rotate"]');
  await until('a turned view', async () => (await page(() => tessalineCanvas.view().rotationQuarters)) % 2 === 1);
  await page(() => tessalineCanvas.select(['pole', 'flag']));
  await pause(400);
  await shot('turned-before-mirror');
  const flag = async () => (await page(() => tessalineCanvas.design())).objects.find((o) => o.id === 'flag').bounds;
  const before = await flag();
  await click('[data-testid="tool-rail"] [data-help="mirrorH"]');
  await until('the mirrored flag', async () => (await flag()).minY !== before.minY);
  const after = await flag();
  // Turned a quarter, the screen's left-right runs along the design's y: only y flips (about the selection's centre, 0).
  assert.deepEqual([after.minX, after.maxX, after.minY, after.maxY], [before.minX, before.maxX, -before.maxY, -before.minY]);
  await pause(400);
  await shot('turned-after-mirror');
  await click('[data-testid="view-rotate"]');
  await click('[data-testid="view-rotate"]');
  await click('[data-testid="view-rotate"]');
  await until('the view upright', async () => (await page(() => tessalineCanvas.view().rotationQuarters)) === 0);
});

test('the test matrix keeps its columns and rows within their ranges', async () => {
  await click('[data-testid="menu-file"]');
  await click('.toolbar-menu-popup [data-key="testMatrix"]');
  await until('the test matrix', () => present('[data-testid="matrix-create"]'));
  const type = async (selector, value) => {
    const el = await session.element(selector);
    await session.client.elementClear(el);
    await session.client.elementSendKeys(el, `${value}\uE007`);
  };
  await type('[data-testid="matrix-row-0"] input', '0.01');
  await type('[data-testid="matrix-row-2"] input', '5');
  await type('[data-testid="matrix-length-1"] input', '12');
  const shown = (testid) => page('(t) => Number(document.querySelector(`[data-testid="${t}"] input`).value)', testid);
  await until('the clamped fields', async () => (await shown('matrix-row-0')) === 0.15);
  assert.equal(await shown('matrix-row-2'), 1);
  assert.equal(await shown('matrix-length-1'), 7);
  await shot('test-matrix');
  await click('[data-testid="matrix-mode-quilt"]');
  await until('the quilt rows', async () => (await shown('matrix-row-0')) === 5);
  assert.equal(await shown('matrix-length-1'), 5, 'a quilt stitch is at most 5 mm');
  await click('[data-testid="matrix-mode-fill"]');
  await type('[data-testid="matrix-row-0"] input', '0.01');
  await click('[data-testid="matrix-create"]');
  await until('the matrix tab', async () => (await page(() => tessalineCanvas.design().objects.length)) === 9);
});

test('a touch-first window has its larger targets', async () => {
  // The window under test is not touch-first; the classes its start-up sets there show the larger targets.
  await page(() => [document.documentElement, document.querySelector('.app-shell')].forEach((e) => e.classList.add('touch-primary')));
  /** Each target against its least width and height on a touch-first screen. */
  const assertAtLeast = async (targets) => {
    const found = await page(
      '(list) => list.map(([s]) => { const r = document.querySelector(s)?.getBoundingClientRect(); return r ? [Math.round(r.width), Math.round(r.height)] : null; })',
      targets,
    );
    targets.forEach(([selector, w, h], i) => assert.ok(found[i] && found[i][0] >= w && found[i][1] >= h, `${selector}: ${found[i]} is below ${w} x ${h}`));
  };
  await assertAtLeast([
    ['[data-testid="toolbar-cancel"]', 40, 40],
    ['[data-testid="menu-file"]', 0, 36],
    ['[data-testid="tool-rail"] button', 40, 40],
    ['[data-testid="tab"]', 0, 40],
    ['.lq-grid-btn', 0, 36],
    ['[data-testid="view-rotate"]', 0, 36],
  ]);
  // The grown rail may scroll, but only up and down: its buttons stay whole beside its scroll bar.
  const rail = await page(() => {
    const r = document.querySelector('[data-testid="tool-rail"]');
    const inner = r.getBoundingClientRect().left + r.clientLeft + r.clientWidth;
    return {
      // The rail has no top or bottom border: what its box holds beyond its client height is a sideways scroll bar.
      sidewaysBar: r.offsetHeight - r.clientHeight,
      cut: [...r.querySelectorAll('button')].filter((b) => b.getBoundingClientRect().right > inner + 0.5).length,
    };
  });
  assert.deepEqual(rail, { sidewaysBar: 0, cut: 0 }, 'the touch rail neither scrolls sideways nor cuts its buttons');
  await click('[data-testid="menu-file"]');
  await assertAtLeast([['.toolbar-menu-popup [role="menuitem"]', 0, 40]]);
  await click('.toolbar-menu-popup [data-key="settings"]');
  await until('the settings', () => present('.settings-dialog'));
  await assertAtLeast([
    ['.settings-dialog .settings-tabs button', 0, 44],
    ['[data-testid="settings-language"]', 0, 36],
    ['[data-testid="settings-freehand-smoothing"] .numfield-btn', 36, 36],
    ['.settings-dialog .switch-control', 44, 24],
    ['.settings-dialog .modal-close', 36, 36],
  ]);
  assert.ok(await present('[data-testid="settings-calc-pause-hint"]'), 'the calculation-pause hint');
  await shot('touch-settings');
  await closeAll();
  await shot('touch-editor');
  await page(() => [document.documentElement, document.querySelector('.app-shell')].forEach((e) => e.classList.remove('touch-primary')));
});
