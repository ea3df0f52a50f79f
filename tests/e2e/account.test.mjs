// e2e: runs alone
// The account and the update check as a new user meets them, against the
// account double in a network of its own (tests/doubles/offline.sh): the
// notice of a newer version at start, About ▸ "Check for updates", signing
// in with the code the double mailed, two-factor set-up from the QR code,
// still signed in after a restart, signing out, and no check at the next
// start once the switch is off. Outside that network the file runs itself
// under offline.sh; without root it is skipped by name.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { doubleUrl, hook, mailedCode, runOffline, startAccountApp } from './account-session.mjs';
import { isolatedEnvironment, screenshot, startSecretService, until } from './harness.mjs';

const EMAIL = 'new.user@example.test';
const NEWER = { schema: 1, platforms: { linux: { version: '1.0.16', path: '/downloads/Tessaline_1.0.16_amd64.deb' } } };

if (!doubleUrl) {
  test('the account and update check in their own network', (t) => {
    const run = runOffline(import.meta.url, { nodeArgs: ['--test'] });
    if (run.status === 77) return t.skip('SKIPPED offline: needs root for a network namespace');
    assert.equal(run.status, 0, `${run.stdout}\n${run.stderr}`);
  });
} else {
  const manifestRequests = async () => (await hook('/__double/log')).filter((e) => e.path === '/tessa-line/desktop-updates.json').length;

  let isolated, keyring, app;
  const shot = (name) => screenshot(app.session, `account-${name}`);
  const page = (body, ...args) => app.page(body, ...args);
  const present = (selector) => app.present(selector);
  const text = (selector) => app.text(selector);
  const click = (selector) => app.click(selector);
  const type = (selector, value) => app.type(selector, value);
  const start = async (first = false) => (app = await startAccountApp(isolated.env, first));

  before(async () => {
    isolated = isolatedEnvironment();
    keyring = await startSecretService(isolated);
    await hook('/__double/knobs', { manifest: { json: NEWER } });
  });
  after(async () => {
    await app?.session.close();
    keyring?.kill();
    isolated?.remove();
  });

  test('a newer version is announced at start, and About checks again on one request for two clicks', async () => {
    await start(true);
    await until('the update notice', async () => /Version 1\.0\.16 available/.test((await text('[data-testid="update-notice"]')) ?? ''));
    await shot('update-notice');
    assert.equal(await manifestRequests(), 1);

    await app.menu('file', 'about');
    await until('the update details', () => present('.desktop-update-details'));
    await page(() => {
      const button = document.querySelector('[data-testid="update-check"]');
      button.click();
      button.click();
    });
    await until('the second check', async () => (await manifestRequests()) >= 2);
    await until('the check done', () => page(() => !document.querySelector('[data-testid="update-check"]').disabled));
    assert.match(await text('[data-testid="update-status"]'), /Version 1\.0\.16 available/);
    assert.equal(await manifestRequests(), 2, 'one request for two clicks');
    await until('the button again', async () => (await text('[data-testid="update-check"]')) === 'Check for updates');
    await shot('about-update');
    await app.closeDialog();
  });

  test('signing in with the code the double mailed, setting up two-factor from the QR code', async () => {
    await app.openAccount();
    assert.match(await app.signIn(EMAIL), /^\d{8}$/);
    assert.match(await text('[data-testid="account-signed-in"]'), /Signed in as new\.user@example\.test/);
    await shot('signed-in');

    await click('[data-testid="account-2fa-toggle"]');
    await until('the status known', async () => /Disabled/.test((await text('[data-testid="account-2fa-status"]')) ?? ''));
    await click('[data-testid="account-2fa-enable"]');
    await until('the e-mail code for the change', () => present('[data-testid="account-2fa-email-code"]'));
    await type('[data-testid="account-2fa-email-code"]', await mailedCode(EMAIL));
    await click('[data-testid="account-2fa-submit"]');
    const qr = await until('the QR code', () => page(() => document.querySelector('[data-testid="account-2fa-qr"]')?.getAttribute('src') ?? null), 30000);
    await shot('two-factor-setup');
    const png = join(isolated.home, 'qr.png');
    writeFileSync(png, Buffer.from(qr.replace(/^data:image\/png;base64,/, ''), 'base64'));
    const scanned = spawnSync('zbarimg', ['--quiet', '--raw', png], { encoding: 'utf8' }).stdout.trim();
    const secret = new URL(scanned).searchParams.get('secret');
    assert.equal(secret, await page(() => document.querySelector('[data-testid="account-2fa-secret"]').value));
    const totp = spawnSync('oathtool', ['--totp', '--base32', secret], { encoding: 'utf8' }).stdout.trim();
    await page(() => document.querySelector('.account-2fa [role="switch"]').click());
    await type('[data-testid="account-2fa-totp"]', totp);
    await click('[data-testid="account-2fa-submit"]');
    await until('two-factor on', async () => /Enabled/.test((await text('[data-testid="account-2fa-status"]')) ?? ''), 30000);
    await shot('two-factor-on');
    await app.closeDialog();
  });

  test('a restart is still signed in; signing out; with the switch off the next start asks for no update', async () => {
    await app.session.close();
    const before = await manifestRequests();
    await start();
    await until('the check at start', async () => (await manifestRequests()) === before + 1);
    assert.equal(await present('[data-testid="update-notice"]'), false, 'announced once a day');
    await app.openAccount();
    await until('still signed in', async () => /Signed in as/.test((await text('[data-testid="account-signed-in"]')) ?? ''), 30000);
    // The restore refreshes the session and binds the device key anew first.
    await until('the session refreshed', () => page(() => !document.querySelector('[data-testid="account-sign-out"]').disabled), 30000);
    await shot('restored');
    await click('[data-testid="account-sign-out"]');
    await until('signed out', () => present('[data-testid="account-email"]'));
    await shot('signed-out');

    await click('.settings-tabs [data-tab="general"]');
    await page(() => document.querySelector('.settings-dialog [role="switch"][aria-label="Check for updates at startup"]').click());
    await app.closeDialog();
    await app.session.close();
    const checked = await manifestRequests();
    await start();
    // The automatic check would start as the frame mounts, before any menu works: About finds none run or running.
    await app.menu('file', 'about');
    await until('the update details', () => present('.desktop-update-details'));
    assert.deepEqual(
      await page(() => {
        const button = document.querySelector('[data-testid="update-check"]');
        return [button.disabled, button.textContent.trim(), document.querySelector('[data-testid="update-status"]').textContent];
      }),
      [false, 'Check for updates', ''],
      'no check with the switch off',
    );
    assert.equal(await manifestRequests(), checked, 'no request with the switch off');
    await shot('switch-off');
    await app.closeDialog();
  });
}
