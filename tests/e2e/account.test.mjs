// The account and the update check as a new user meets them, against the
// account double in a network of its own (tests/doubles/offline.sh): the
// notice of a newer version at start, About ▸ "Check for updates", signing
// in with the code the double mailed, two-factor set-up from the QR code,
// still signed in after a restart, signing out, and no check at the next
// start once the switch is off. Outside that network the file runs itself
// under offline.sh; without root it is skipped by name.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { request } from 'node:https';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { isolatedEnvironment, launch, repo, screenshot, startSecretService, until } from './harness.mjs';

const double = process.env.ACCOUNT_DOUBLE_URL;
const EMAIL = 'new.user@example.test';
const NEWER = { schema: 1, platforms: { linux: { version: '1.0.16', path: '/downloads/Tessaline_1.0.16_amd64.deb' } } };

if (!double) {
  test('the account and update check in their own network', (t) => {
    // A run of its own, not a child of this test runner.
    const { NODE_TEST_CONTEXT, ...own } = process.env;
    const run = spawnSync(join(repo, 'tests/doubles/offline.sh'), [process.execPath, '--test', fileURLToPath(import.meta.url)], { encoding: 'utf8', env: own });
    if (run.status === 77) return t.skip('SKIPPED offline: needs root for a network namespace');
    assert.equal(run.status, 0, `${run.stdout}\n${run.stderr}`);
  });
} else {
  // The hooks of the double, trusted through the bundle offline.sh extended.
  const ca = readFileSync('/etc/ssl/certs/ca-certificates.crt');
  const hook = (path, body) =>
    new Promise((ok, fail) => {
      const r = request(`${double}${path}`, { method: body ? 'POST' : 'GET', ca, headers: { 'Content-Type': 'application/json' } }, (res) => {
        let text = '';
        res.on('data', (c) => (text += c));
        res.on('end', () => ok(JSON.parse(text)));
      });
      r.on('error', fail);
      r.end(body ? JSON.stringify(body) : undefined);
    });
  const manifestRequests = async () => (await hook('/__double/log')).filter((e) => e.path === '/tessa-line/desktop-updates.json').length;

  let isolated, keyring, session;
  const env = () => isolated.env;
  const shot = (name) => screenshot(session, `account-${name}`);
  const page = (body, ...args) => session.page(body, ...args);
  const present = (selector) => page('(s) => !!document.querySelector(s)', selector);
  const text = (selector) => page('(s) => document.querySelector(s)?.textContent?.trim() ?? null', selector);
  const element = (selector) => session.element(selector);
  const click = async (selector) => session.client.elementClick(await element(selector));
  const type = async (selector, value) => session.client.elementSendKeys(await element(selector), value);
  const menu = async (name, key) => {
    await click(`[data-testid="menu-${name}"]`);
    await click(`.toolbar-menu-popup [data-key="${key}"]`);
  };
  const closeDialog = async () => {
    await page(() => document.querySelector('.modal-footer .btn-primary, .modal-close')?.click());
    await until('the dialog closed', async () => !(await present('.modal-backdrop')));
  };
  // The dialog moves as it opens: a click that lands before it settles is tried again.
  const openAccount = async () => {
    await menu('file', 'settings');
    await until('the account section', async () => {
      await click('.settings-tabs [data-tab="account"]');
      return present('[data-testid="account-section"]');
    });
  };
  // The terms are accepted on the first start; later starts find that record.
  const start = async (first = false) => {
    session = await launch({ env: env(), termsAccepted: first });
    await until('the editor', () => present('[data-testid="app-frame"]'), 40000);
  };

  before(async () => {
    isolated = isolatedEnvironment();
    keyring = await startSecretService(isolated);
    await hook('/__double/knobs', { manifest: { json: NEWER } });
  });
  after(async () => {
    await session?.close();
    keyring?.kill();
    isolated?.remove();
  });

  test('a newer version is announced at start, and About checks again on one request for two clicks', async () => {
    await start(true);
    await until('the update notice', async () => /Version 1\.0\.16 available/.test((await text('[data-testid="update-notice"]')) ?? ''));
    await shot('update-notice');
    assert.equal(await manifestRequests(), 1);

    await menu('file', 'about');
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
    await closeDialog();
  });

  test('signing in with the code the double mailed, setting up two-factor from the QR code', async () => {
    await openAccount();
    await type('[data-testid="account-email"]', EMAIL);
    await click('[data-testid="account-send"]');
    await until('the code sent', () => present('[data-testid="account-code"]'));
    const { code } = await hook(`/__double/mail?email=${encodeURIComponent(EMAIL)}`);
    assert.match(code, /^\d{8}$/);
    await type('[data-testid="account-code"]', code);
    await click('[data-testid="account-verify"]');
    await until('signed in', async () => /Signed in as new\.user@example\.test/.test((await text('[data-testid="account-signed-in"]')) ?? ''), 30000);
    await shot('signed-in');

    await click('[data-testid="account-2fa-toggle"]');
    await until('the status known', async () => /Disabled/.test((await text('[data-testid="account-2fa-status"]')) ?? ''));
    await click('[data-testid="account-2fa-enable"]');
    await until('the e-mail code for the change', () => present('[data-testid="account-2fa-email-code"]'));
    const change = await hook(`/__double/mail?email=${encodeURIComponent(EMAIL)}`);
    await type('[data-testid="account-2fa-email-code"]', change.code);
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
    await closeDialog();
  });

  test('a restart is still signed in; signing out; with the switch off the next start asks for no update', async () => {
    await session.close();
    const before = await manifestRequests();
    await start();
    await until('the check at start', async () => (await manifestRequests()) === before + 1);
    assert.equal(await present('[data-testid="update-notice"]'), false, 'announced once a day');
    await openAccount();
    await until('still signed in', async () => /Signed in as/.test((await text('[data-testid="account-signed-in"]')) ?? ''), 30000);
    // The restore refreshes the session and binds the device key anew first.
    await until('the session refreshed', () => page(() => !document.querySelector('[data-testid="account-sign-out"]').disabled), 30000);
    await shot('restored');
    await click('[data-testid="account-sign-out"]');
    await until('signed out', () => present('[data-testid="account-email"]'));
    await shot('signed-out');

    await click('.settings-tabs [data-tab="general"]');
    await page(() => document.querySelector('.settings-dialog [role="switch"][aria-label="Check for updates at startup"]').click());
    await closeDialog();
    await session.close();
    const checked = await manifestRequests();
    await start();
    await new Promise((r) => setTimeout(r, 3000));
    assert.equal(await manifestRequests(), checked, 'no check with the switch off');
    await shot('switch-off');
  });
}
