// The appliqué contour strip and the redwork dialog as a user meets them:
// two shapes selected, the rail's appliqué button shows the contour around
// them (previewed by the contour workers), a wider distance is chosen and
// the patch created in one undo step; two lines chosen from the context
// menu become redwork, and a design edited while the dialog is open makes
// its create button report that the design changed. With the stitch-out
// stage in place of the canvas, the appliqué button closes the stage and
// starts contour drawing on the canvas.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { designOf, line, object, rect, rose, running, standardFill, thread } from './designs.mjs';
import { isolatedEnvironment, launch, screenshot, until } from './harness.mjs';

const wave = (y) => line([-30, y], [0, y + 8], [30, y]);
const design = designOf(
  'Patchwork',
  { name: 'Test (100 × 100 mm)', widthMm: 100, heightMm: 100 },
  [rose, thread('sky', '#1565c0', 'Sky')],
  [
    object('Left', 'rose', rect(-25, -30, 18, 18), standardFill),
    object('Right', 'rose', rect(2, -30, 18, 18), standardFill),
    object('Wave', 'sky', wave(10), running),
    object('Tide', 'sky', wave(22), running),
  ],
);

let isolated, session;
const page = (body, ...args) => session.page(body, ...args);
const present = (selector) => page('(s) => !!document.querySelector(s)', selector);
const attribute = (selector, name) => page('(s, n) => document.querySelector(s)?.getAttribute(n) ?? null', selector, name);
const text = (selector) => page('(s) => document.querySelector(s)?.textContent?.trim() ?? null', selector);
const designNow = () => page(() => tessalineCanvas.design());

const element = (selector) => session.element(selector);
const click = async (selector) => session.client.elementClick(await element(selector));

before(async () => {
  isolated = isolatedEnvironment();
  session = await launch({ env: isolated.env, termsAccepted: true });
  await until('the editor', () => page(() => !!document.querySelector('[data-testid="app-frame"]') && !!globalThis.tessalineCanvas), 40000);
  await page((p) => tessalineCanvas.load(p), design);
});

after(async () => {
  await session?.close().catch(() => {});
  isolated?.remove();
});

test('the rail’s appliqué button previews the contour around the selection and creates the patch in one step', async () => {
  await page(() => tessalineCanvas.select(['left', 'right']));
  const steps = (await designNow()).undoSteps;
  await click('[data-help="applique"]');
  await until('the final contour', async () => (await attribute('[data-testid="contour-status"]', 'data-status')) === 'ready', 30000);
  assert.equal(await page(() => !!document.querySelector('[data-testid="contour-preview"] path')), true, 'the stage shows the preview');

  // A wider distance, chosen on the slider: the preview follows.
  await page(() => {
    const slider = document.querySelector('[data-testid="contour-strip"] input[type="range"]');
    slider.value = '8';
    slider.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await until('the wider contour', async () => (await attribute('[data-testid="contour-status"]', 'data-status')) === 'ready', 30000);
  await screenshot(session, 'recovery-contour-strip');
  await click('[data-testid="contour-apply"]');
  await until('the strip to close', async () => !(await page(() => !!document.querySelector('[data-testid="contour-strip"]'))));

  const after = await designNow();
  assert.equal(after.undoSteps, steps + 1, 'one undo step');
  assert.equal(after.objects.length, 5);
  const patch = after.objects[0];
  assert.equal(patch.name, 'Applique', 'the patch is stitched first');
  // Both squares (-25..-7 and 2..20 wide, -30..-12 high) with 8 mm all round.
  assert.ok(Math.abs(patch.bounds.minX - -33) < 0.5 && Math.abs(patch.bounds.maxX - 28) < 0.5, JSON.stringify(patch.bounds));
  assert.ok(Math.abs(patch.bounds.minY - -38) < 0.5 && Math.abs(patch.bounds.maxY - -4) < 0.5, JSON.stringify(patch.bounds));
});

test('two lines chosen from the context menu become redwork; an edit meanwhile makes create report the change', async () => {
  const openFromMenu = async () => {
    await page(() => tessalineCanvas.select(['wave', 'tide']));
    const canvas = await element('.lq-canvas-frame');
    const rect = await session.client.getElementRect(canvas);
    await session.client.performActions([
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', x: Math.round(rect.x + 20), y: Math.round(rect.y + 20), origin: 'viewport' },
          { type: 'pointerDown', button: 2 },
          { type: 'pointerUp', button: 2 },
        ],
      },
    ]);
    await click('[data-entry="redwork.create"]');
    await until('the redwork preview', async () => /paths/.test((await text('[data-testid="redwork-status"]')) ?? ''), 30000);
  };

  await openFromMenu();
  assert.match(await text('[data-testid="redwork-sources"]'), /2 objects in 1 colour/);
  await screenshot(session, 'recovery-redwork-dialog');
  // The design changes under the open dialog.
  await page(() => globalThis.tessalineSession.rename('Patchwork, edited'));
  await click('[data-testid="redwork-apply"]');
  await until('the stale notice', async () => /changed in the meantime/.test((await text('[data-testid="toast"] span')) ?? ''));
  assert.equal((await designNow()).objects.filter((o) => o.name === 'Redwork').length, 0);
  await page(() => document.querySelector('.modal-footer .btn:not(.btn-primary)')?.click());

  await openFromMenu();
  await click('[data-testid="redwork-apply"]');
  await until('the dialog to close', async () => !(await page(() => !!document.querySelector('[data-testid="redwork-preview"]'))));
  const names = (await designNow()).objects.map((o) => o.name);
  assert.deepEqual(
    names.filter((n) => n === 'Redwork'),
    ['Redwork'],
    'one redwork object for the one colour',
  );
  assert.ok(!names.includes('Wave') && !names.includes('Tide'));
});

test('the appliqué button closes the stitch-out stage and starts contour drawing on the canvas', async () => {
  await page(() => tessalineCanvas.select(['left', 'right']));
  await click('[data-testid="rail-film"]');
  await until('the stage', () => present('[data-testid="film-stage"]'));
  assert.equal(await attribute('[data-testid="tool-rail"]', 'aria-disabled'), 'true');
  await click('[data-help="applique"]');
  await until('the canvas back', () => present('[data-testid="canvas-editor"]'));
  assert.equal(await present('[data-testid="film-stage"]'), false);
  assert.equal(await attribute('[data-testid="tool-rail"]', 'aria-disabled'), 'false');
  await until('the final contour', async () => (await attribute('[data-testid="contour-status"]', 'data-status')) === 'ready', 30000);
  assert.equal(await present('[data-testid="contour-preview"] path'), true, 'the canvas shows the preview');
  await screenshot(session, 'recovery-contour-after-stage');
  await page(() => [...document.querySelectorAll('[data-testid="contour-strip"] .btn')].find((b) => !b.matches('.btn-primary')).click());
  await until('the strip to close', async () => !(await present('[data-testid="contour-strip"]')));
});
