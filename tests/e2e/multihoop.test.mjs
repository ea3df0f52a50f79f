// A design larger than the hoop in the real window: with multi-hoop on, the
// multi-hoop panel plans its grid of frames and adds a registration mark in
// the overlap, and the Export menu writes one DST per frame into a folder the
// file dialog (the scripted portal) answers; tessaline-cli reads both back.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { bannerDesign as design } from './multihoop-design.mjs';
import { isolatedEnvironment, launch, repo, screenshot, startPortal, until } from './harness.mjs';

const cli = join(repo, 'build/native/engine/cli/tessaline-cli');

let isolated, portal, session;
const env = () => ({ ...isolated.env, GTK_USE_PORTAL: '1' });
const page = (body, ...args) => session.page(body, ...args);
const count = (selector) => page('(s) => document.querySelectorAll(s).length', selector);
const text = (selector) => page('(s) => document.querySelector(s)?.textContent?.trim() ?? null', selector);
const click = async (selector) => session.client.elementClick(await session.element(selector));
const shot = (name) => screenshot(session, `multihoop-${name}`);

before(async () => {
  isolated = isolatedEnvironment();
  portal = await startPortal(isolated.home, env());
  session = await launch({ env: env(), termsAccepted: true });
  await until('the editor', () => page(() => !!document.querySelector('[data-testid="app-frame"]')), 40000);
  await until('the canvas hook', () => page(() => !!globalThis.tessalineCanvas), 30000);
  // Multi-hoop is a setting; the rail offers its panel only while it is on.
  await page(
    '() => { const key = "loomquill.settings.v1"; localStorage.setItem(key, JSON.stringify({ ...JSON.parse(localStorage.getItem(key) || "{}"), multiHoopEnabled: true })); window.beforeReload = true; location.reload(); }',
  );
  await until(
    'the reloaded sidebar',
    () => page(() => !globalThis.beforeReload && !!globalThis.tessalineCanvas && !!document.querySelector('[data-testid="rail-rehoop"]')).catch(() => false),
    40000,
  );
  await page('(p) => tessalineCanvas.load(p)', design);
});

after(async () => {
  await session?.close().catch(() => {});
  await portal?.stop();
  isolated?.remove();
});

test('the multi-hoop panel plans two frames over a design wider than the hoop and adds a mark between them', async () => {
  await click('[data-testid="rail-rehoop"]');
  await until('the planned grid', async () => (await count('[data-testid="multihoop-count"]')) === 1, 20000);
  assert.match(await text('[data-testid="multihoop-count"]'), /2 hoopings in 2 columns and 1 rows/);
  await click('[data-testid="multihoop-add-mark"]');
  await until('the registration mark', () => page(() => tessalineCanvas.design().objects.some((o) => o.name === 'Passmarke')), 10000);
  const mark = await page(() => tessalineCanvas.design().objects.find((o) => o.name === 'Passmarke').bounds);
  // The mark's centre lies in the overlap of the two frames (x -6 .. 6).
  const cx = (mark.minX + mark.maxX) / 2;
  assert.ok(Math.abs(cx) <= 6, `mark centre x ${cx}`);
  await shot('panel');
});

test('the Export menu writes one DST per frame into the chosen folder', async () => {
  const out = join(isolated.home, 'frames');
  mkdirSync(out);
  portal.answer([out]);
  await click('[data-testid="menu-export"]');
  await until('the multi-hoop entries', async () => (await count('.toolbar-menu-popup [data-key="mh-dst"]')) === 1, 10000);
  assert.equal(await count('.toolbar-menu-popup [data-key="all"]'), 0, 'no all-formats export of a multi-hoop design');
  await shot('menu');
  await click('.toolbar-menu-popup [data-key="mh-dst"]');
  await until('two frame files', () => existsSync(out) && readdirSync(out).filter((f) => f.endsWith('.dst')).length === 2, 60000);
  const files = readdirSync(out)
    .filter((f) => f.endsWith('.dst'))
    .sort();
  assert.match(files[0], /^\d{8}-\d{4}_Banner_Rahmen1\.dst$/);
  assert.match(files[1], /^\d{8}-\d{4}_Banner_Rahmen2\.dst$/);
  for (const f of files) {
    const read = spawnSync(cli, ['info', join(out, f)], { encoding: 'utf8' });
    assert.equal(read.status, 0, read.stderr);
    assert.match(read.stdout, /^stitches: \d+$/m);
  }
  await shot('exported');
});
