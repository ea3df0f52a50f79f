// The engine's refusals and locked starts in the real window, as a new user
// meets them: an in-the-hoop bag whose motif lies half outside it neither
// exports nor shows its worksheet, and says why; dragged inside, it exports.
// A quilt given "Set start here" on a corner begins there, in the preview and
// in the exported DST. File dialogs are answered by the scripted portal.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { designOf, fill, navy, object, rect, rose } from './designs.mjs';
import { isolatedEnvironment, launch, repo, screenshot, startPortal, until } from './harness.mjs';
import { canvasDriver, SHIFT } from './tools-actions.mjs';

const palette = [navy, rose];
const hoop = { name: 'Test (100 × 100 mm)', widthMm: 100, heightMm: 100 };
// The in-the-hoop params of the parity corpus's package project: a flat turned article with one motif step.
const ith = JSON.parse(
  readFileSync(join(repo, 'engine/parity/corpus/ith_jobs.jsonl'), 'utf8')
    .split('\n')
    .find((l) => l.includes('"kind":"ith-package"')),
).args.project.objects.find((o) => o.params.mode === 'ith').params;
// A 50 mm bag; its 10 mm motif straddles the right edge at x = 25.
const bag = designOf('Bag', hoop, palette, [
  object('Bag', 'navy', rect(-25, -25, 50, 50), ith),
  object('Motif', 'rose', rect(20, -5, 10, 10), { ...fill, spacingMm: 0.5 }),
]);
const quilt = designOf('Quilt', hoop, palette, [
  object('Quilt', 'navy', rect(-20, -15, 40, 30), {
    mode: 'quilt',
    pattern: 'diamonds',
    sizeMm: 8,
    angleDeg: 0,
    stitchLenMm: 2.5,
    style: 'plain',
    frame: true,
  }),
]);
const MOTIF_OUTSIDE = /The motif is only partly inside the ITH outline\. Move it fully inside or outside\./;

let isolated, portal, session, t;
const chosen = [];
const choose = (path) => portal.answer(chosen.push(path) && chosen);
const page = (body, ...args) => session.page(body, ...args);
const present = (selector) => page('(s) => !!document.querySelector(s)', selector);
const text = (selector) => page('(s) => document.querySelector(s)?.textContent?.trim() ?? null', selector);
const shot = (name) => screenshot(session, `engine-complete-${name}`);

const click = async (selector) => session.client.elementClick(await session.element(selector));
async function menu(name, key) {
  await click(`[data-testid="menu-${name}"]`);
  await click(`.toolbar-menu-popup [data-key="${key}"]`);
}
/** Waits for a toast whose text matches. */
const toast = (pattern) => until(`a toast matching ${pattern}`, async () => pattern.test((await text('[data-testid="toast"] span')) ?? ''), 60000);
const dismissToasts = () => page(() => document.querySelectorAll('[data-testid="toast"] button').forEach((b) => b.click()));

/** The first needle position of a DST file in design millimetres (y down), from its 3-byte records after the 512-byte header. */
function firstDstStitch(file) {
  const bytes = readFileSync(file);
  const bit = (b, mask) => ((b & mask) !== 0 ? 1 : 0);
  let x = 0;
  let y = 0;
  for (let i = 512; i + 2 < bytes.length; i += 3) {
    const [b0, b1, b2] = [bytes[i], bytes[i + 1], bytes[i + 2]];
    if (b2 === 0xf3) break;
    x += bit(b0, 0x01) - bit(b0, 0x02) + 9 * (bit(b0, 0x04) - bit(b0, 0x08)) + 3 * (bit(b1, 0x01) - bit(b1, 0x02));
    x += 27 * (bit(b1, 0x04) - bit(b1, 0x08)) + 81 * (bit(b2, 0x04) - bit(b2, 0x08));
    y += bit(b0, 0x80) - bit(b0, 0x40) + 9 * (bit(b0, 0x20) - bit(b0, 0x10)) + 3 * (bit(b1, 0x80) - bit(b1, 0x40));
    y += 27 * (bit(b1, 0x20) - bit(b1, 0x10)) + 81 * (bit(b2, 0x20) - bit(b2, 0x10));
    const jump = (b2 & 0x80) !== 0;
    const colour = (b2 & 0x40) !== 0;
    if (!jump && !colour) return { x: x / 10, y: -y / 10 };
  }
  return null;
}

before(async () => {
  isolated = isolatedEnvironment();
  const env = { ...isolated.env, GTK_USE_PORTAL: '1' };
  portal = await startPortal(isolated.home, env);
  session = await launch({ env, termsAccepted: true });
  t = await canvasDriver(session, bag);
});

after(async () => {
  await session?.close().catch(() => {});
  await portal?.stop();
  isolated?.remove();
});

test('an in-the-hoop motif half outside its bag stops the export and the worksheet with the reason; moved inside, the bag exports', async () => {
  await until('the bag on the canvas', async () => (await t.designNow()).objects.length === 2, 10000);
  await menu('export', 'dst');
  await toast(MOTIF_OUTSIDE);
  await shot('export-refused');
  await dismissToasts();

  await menu('export', 'worksheet');
  await until('the worksheet refusal', async () => MOTIF_OUTSIDE.test((await text('.modal-backdrop p.alert')) ?? ''), 60000);
  await shot('worksheet-refused');
  await click('.modal-footer .btn:first-child');
  await until('the worksheet closed', async () => !(await present('.modal-backdrop')));

  // The select tool drags the motif 15 mm to the left, wholly inside the bag.
  await t.press('1');
  await t.page('(ids) => tessalineCanvas.select(ids)', ['motif']);
  await t.gesture([await t.px(27, 0), await t.px(12, 0)]);
  const moved = (await t.designNow()).objects.find((o) => o.id === 'motif').bounds;
  assert.ok(moved.maxX < 25, `the motif now ends at x = ${moved.maxX}`);
  const out = join(isolated.home, 'bag');
  mkdirSync(out);
  choose(out);
  await menu('export', 'dst');
  await toast(/ITH files exported/);
  await shot('exported');
  await dismissToasts();
});

test('a quilt whose start is set on a corner begins there, in the preview and in the exported DST', async () => {
  await t.page('(p) => tessalineCanvas.load(p)', quilt);
  const exportFirst = async (name) => {
    const file = join(isolated.home, name);
    choose(file);
    await menu('export', 'dst');
    await toast(/saved ·/);
    await dismissToasts();
    return firstDstStitch(file);
  };
  const automatic = await exportFirst('quilt-auto.dst');
  assert.ok(automatic, 'the automatic start sews');

  // The node tool, the lower right corner, and "Set start here" from its context menu.
  await t.page('(ids) => tessalineCanvas.select(ids)', ['quilt']);
  await t.press('2');
  await until('the anchors', async () => (await t.count('[data-node]')) >= 4, 5000);
  const target = await t.px(20, 15);
  await t.gesture([target, target]);
  await session.client.performActions([
    { type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerMove', ...target, origin: 'viewport', duration: 0 }] },
  ]);
  await t.press(SHIFT, '\uE03A');
  await until('the context menu', () => present('[data-testid="context-menu"]'), 5000);
  await shot('set-start-menu');
  await click('[data-entry="ctx.setStart"]');
  await until('the start locked', async () => (await t.page('() => tessalineCanvas.project().objects[0].startLocked')) === true, 5000);

  // The preview's player, held at its first stitches: they sew from the set corner (looked at in the picture).
  await click('[data-testid="rail-preview"]');
  const scrubber = '[data-testid="preview-panel"] [data-testid="player-scrubber"]';
  await until('the preview player', async () => Number(await page((s) => document.querySelector(s)?.max ?? 0, scrubber)) > 100, 60000);
  await page((s) => {
    const range = document.querySelector(s);
    range.value = '40';
    range.dispatchEvent(new Event('input', { bubbles: true }));
  }, scrubber);
  await shot('preview-first-stitches');

  const locked = await exportFirst('quilt-set.dst');
  const gap = Math.hypot(locked.x - 20, locked.y - 15);
  assert.ok(gap < 1.5, `the first stitch (${locked.x}, ${locked.y}) lies ${gap.toFixed(2)} mm from the set corner`);
  assert.ok(Math.hypot(automatic.x - 20, automatic.y - 15) > 3, `the automatic start (${automatic.x}, ${automatic.y}) was elsewhere`);
});
