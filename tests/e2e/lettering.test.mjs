// Lettering as a new user meets it, in one application run: T opens the text
// dialog, an installed font is picked, "Anna" is inserted, T on the letters
// edits them and a new height rebuilds them; a font file over 32 MiB is
// refused before it is read.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { isolatedEnvironment, launch, screenshot, startPortal, until } from './harness.mjs';

let isolated, portal, session;
const env = () => ({ ...isolated.env, GTK_USE_PORTAL: '1' });
const shot = (name) => screenshot(session, `lettering-${name}`);
const page = (body, ...args) => session.page(body, ...args);
const present = (selector) => page('(s) => !!document.querySelector(s)', selector);
const text = (selector) => page('(s) => document.querySelector(s)?.textContent?.trim() ?? null', selector);
const ENTER = '\uE007';

/** Waits as `until` does, with a screenshot of the window when the wait fails. */
async function expectSoon(what, probe, ms) {
  try {
    return await until(what, probe, ms);
  } catch (error) {
    await shot(`failed-${what.replace(/\W+/g, '-')}`).catch(() => {});
    throw error;
  }
}
async function click(selector) {
  await session.client.elementClick(await session.element(selector));
}
async function type(selector, value) {
  const element = await session.element(selector);
  await session.client.elementClear(element);
  await session.client.elementSendKeys(element, value);
}
const pressKey = (value) =>
  session.client.performActions([
    {
      type: 'key',
      id: 'keys',
      actions: [
        { type: 'keyDown', value },
        { type: 'keyUp', value },
      ],
    },
  ]);
/** The design's letters, as their names give them ("Text „A“"), and the height of their union. */
const letters = () =>
  page(() => {
    const members = tessalineCanvas.design().objects.filter((o) => /^Text „.“$/u.test(o.name));
    const minY = Math.min(...members.map((o) => o.bounds.minY));
    const maxY = Math.max(...members.map((o) => o.bounds.maxY));
    return { characters: members.map((o) => o.name.slice(6, -1)).join(''), height: maxY - minY };
  });

before(async () => {
  isolated = isolatedEnvironment();
  portal = await startPortal(isolated.home, env());
  session = await launch({ env: env(), termsAccepted: true });
  await page(() => localStorage.setItem('loomquill.locale', 'en'));
  await session.client.refresh();
  await until('the editor', async () => (await present('[data-testid="app-frame"]')) && (await page(() => !!globalThis.tessalineCanvas)), 40000);
});

after(async () => {
  await session?.close().catch(() => {});
  await portal?.stop();
  isolated?.remove();
});

test('T, DejaVu Sans, "Anna" inserted; T on it edits, a new height rebuilds the letters', async () => {
  await pressKey('t');
  await until('the text dialog', () => present('[data-testid="text-dialog"]'));
  // The list is complete once the library's stitch fonts (the starter font) show above the installed ones.
  await until('the starter font listed', () => present('[data-stitch-font="Tessaline Block"]'), 30000);
  await click('[data-testid="text-dialog"] [data-font="DejaVu Sans"]');
  await expectSoon('DejaVu Sans chosen', () => present('[data-font="DejaVu Sans"][aria-selected="true"]'));
  await type('[data-testid="text-input"]', 'Anna');
  await until('the size of the text', () => present('[data-testid="text-size"]'));
  await shot('dialog-anna');
  await click('[data-testid="text-apply"]');
  await until('the dialog closed', async () => !(await present('[data-testid="text-dialog"]')));
  const inserted = await expectSoon('four letters', async () => ((await letters()).characters === 'Anna' ? letters() : null));
  assert.ok(Math.abs(inserted.height - 20) < 0.6, `cap height about 20 mm (${inserted.height})`);
  assert.equal(await page(() => document.querySelector('.sidebar select')?.selectedOptions[0]?.textContent.trim()), 'Fill stitch', 'auto at 20 mm fills');
  await shot('anna-inserted');

  await pressKey('t');
  await until(
    'the edit dialog',
    async () => (await text('.modal-title, [data-testid="text-dialog"]')) !== null && (await present('[data-testid="text-dialog"]')),
  );
  assert.match(await page(() => document.querySelector('.modal, [role="dialog"]')?.textContent ?? ''), /Edit text/);
  assert.equal(await page(() => document.querySelector('[data-testid="text-input"]').value), 'Anna');
  await type('[data-testid="text-dialog"] input[aria-label="Height"]', `30${ENTER}`);
  await click('[data-testid="text-apply"]');
  await until('the dialog closed', async () => !(await present('[data-testid="text-dialog"]')));
  const taller = await expectSoon('taller letters', async () => {
    const now = await letters();
    return now.height > 25 ? now : null;
  });
  assert.equal(taller.characters, 'Anna');
  assert.ok(Math.abs(taller.height - 30) < 0.9, `cap height about 30 mm (${taller.height})`);
  await shot('anna-30mm');
});

test('a font file of 33 MiB is refused before it is read', async () => {
  const big = join(isolated.home, 'Huge.ttf');
  writeFileSync(big, Buffer.alloc(33 * 1024 * 1024, 1));
  await page(() => tessalineCanvas.select([]));
  await pressKey('t');
  await until('the text dialog', () => present('[data-testid="text-dialog"]'));
  const input = await session.element('[data-testid="text-font-file"]');
  await page(() => document.querySelector('[data-testid="text-font-file"]').removeAttribute('hidden'));
  await session.client.elementSendKeys(input, big);
  const said = await until('the refusal', () => text('[data-testid="text-message"]'));
  assert.match(said, /too large \(32 MB at most\)/);
  await shot('font-too-large');
  await pressKey('\uE00C');
});
