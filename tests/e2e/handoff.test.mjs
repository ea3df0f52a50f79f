// e2e: runs alone
// Sending a design to the other device, with two real applications on a
// network of their own (lan-transfer/testing/rig.sh: two namespaces joined by
// a link, each with its system bus and avahi-daemon) and the account double
// as the maker's server, reached by its real name from both. Each
// application has its own home, display, session bus and Secret Service.
// Both sign in to one account and allow hand-off in Settings ▸ General; A
// opens File ▸ "Send to device", sends to B, B opens the copy in a new tab
// and A says it was opened. Then a tablet of that account with an older app
// (kiv_lan_peer's bare server, transfer level 1, announced through B's
// avahi-daemon) shows up in A's list, and a send to it says the copy cannot
// be opened there.
//
// The file plays three parts, told apart by HANDOFF_RIG: run as it stands it
// makes the network and runs itself as the conductor inside namespace a (A's
// side, the double, the tests); the conductor starts it as the station in
// namespace b (B's application and its driver, reached through a Unix socket
// relay, since each driver listens on its own namespace's loopback; and, when
// asked on its stdin, the tablet double). Without root it is skipped by name.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { createPrivateKey } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { connect, createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { startDouble } from '../doubles/account-double.mjs';
import { isolatedEnvironment, launch, repo, screenshot, startDriver, startSecretService, until } from './harness.mjs';

const here = fileURLToPath(import.meta.url);
const rig = join(repo, 'lan-transfer/testing/rig.sh');
const role = process.env.HANDOFF_RIG;
const EMAIL = 'two.devices@example.test';
// Namespace a's end of the link, where the double listens.
const DOUBLE_ADDRESS = 'fd00:77::1';
const SYSTEM_BUNDLE = '/etc/ssl/certs/ca-certificates.crt';
const LAN_PEER = join(repo, 'build/native/lan-transfer/kiv_lan_peer');
const TABLET = 'iPad · 5f3a2';

/** The host names the build talks to: the account service's and the update host's. */
function serviceHosts() {
  const base = readFileSync(join(repo, 'app/config/account-service-base.txt'), 'utf8').split('\n')[0];
  const env = readFileSync(join(repo, 'build/account/.env'), 'utf8');
  const update = /^VITE_UPDATE_HOST=(.*)$/m.exec(env)?.[1] ?? '';
  return [...new Set([base, update].map((url) => /^https:\/\/([^/:]+)/.exec(url)?.[1]).filter(Boolean))];
}

/** This namespace's /etc/hosts and CA bundle replaced by the shared folder's (the mount namespace is rig.sh's own). */
function bindNetworkFiles(shared) {
  for (const [file, target] of [
    ['hosts', '/etc/hosts'],
    ['bundle.crt', SYSTEM_BUNDLE],
  ]) {
    const bound = spawnSync('mount', ['--bind', join(shared, file), target], { encoding: 'utf8' });
    assert.equal(bound.status, 0, bound.stderr);
  }
}

/** Passes every connection made to `listenOn` through to `target` (each a path or {host, port}). */
function relay(listenOn, target) {
  const server = createServer((incoming) => {
    const outgoing = connect(target);
    incoming.pipe(outgoing).pipe(incoming);
    const end = () => (incoming.destroy(), outgoing.destroy());
    incoming.on('error', end);
    outgoing.on('error', end);
  });
  return new Promise((ready) => server.listen(listenOn, () => ready(server)));
}

if (!role) {
  test('hand-off between two applications on a network of their own', (t) => {
    if (process.getuid?.() !== 0) return t.skip('SKIPPED handoff: the two namespaces need root');
    if (spawnSync('avahi-daemon', ['--version']).error) return t.skip('SKIPPED handoff: no avahi-daemon to announce the devices');
    const id = `h${process.pid % 100000}`;
    const up = spawnSync(rig, ['up', id], { encoding: 'utf8' });
    assert.equal(up.status, 0, up.stderr);
    try {
      const { NODE_TEST_CONTEXT, ...own } = process.env;
      const run = spawnSync(rig, ['run', id, 'a', '--', process.execPath, '--test', here], {
        encoding: 'utf8',
        env: { ...own, HANDOFF_RIG: 'conductor', HANDOFF_RIG_ID: id },
      });
      assert.equal(run.status, 0, `${run.stdout}\n${run.stderr}`);
    } finally {
      spawnSync(rig, ['down', id]);
    }
  });
} else if (role === 'station') {
  // B's side: its application's environment and driver, the driver reached
  // through a Unix socket in the shared folder; everything ends with stdin.
  const shared = process.env.HANDOFF_RIG_SHARED;
  bindNetworkFiles(shared);
  const isolated = isolatedEnvironment();
  const keyring = await startSecretService(isolated);
  const driver = await startDriver(isolated.env);
  const socket = join(shared, 'driver-b.sock');
  const server = await relay(socket, { host: '127.0.0.1', port: driver.port });
  process.stdout.write(`${JSON.stringify({ socket })}\n`);
  // Each line {peer: [argument…]} starts a kiv_lan_peer here and answers {peer: its ready line}.
  const peers = [];
  const requests = createInterface({ input: process.stdin });
  requests.on('line', (line) => {
    const peer = spawn(LAN_PEER, JSON.parse(line).peer, { stdio: ['pipe', 'pipe', 'inherit'] });
    peers.push(peer);
    createInterface({ input: peer.stdout }).once('line', (ready) => process.stdout.write(`${JSON.stringify({ peer: ready })}\n`));
  });
  requests.on('close', () => {
    for (const peer of peers) peer.stdin.end();
    server.close();
    driver.stop();
    keyring.kill();
    isolated.remove();
    process.exit(0);
  });
} else {
  const id = process.env.HANDOFF_RIG_ID;
  let shared, double, station, stationLines, relayServer, isolated, keyring;
  const sides = {};

  const page = (side, body, ...args) => sides[side].page(body, ...args);
  const present = (side, selector) => page(side, '(s) => !!document.querySelector(s)', selector);
  const text = (side, selector) => page(side, '(s) => document.querySelector(s)?.textContent?.trim() ?? null', selector);
  const click = async (side, selector) => sides[side].client.elementClick(await sides[side].element(selector));
  const type = async (side, selector, value) => sides[side].client.elementSendKeys(await sides[side].element(selector), value);
  const shot = (side, name) => screenshot(sides[side], `handoff-${side}-${name}`);
  const menu = async (side, key) => {
    await click(side, '[data-testid="menu-file"]');
    await click(side, `.toolbar-menu-popup [data-key="${key}"]`);
  };
  const closeDialog = async (side) => {
    await page(side, () => document.querySelector('.modal-footer .btn-primary, .modal-close')?.click());
    await until('the dialog closed', async () => !(await present(side, '.modal-backdrop')));
  };
  const settingsTab = async (side, tab, shown) => {
    await until(`the ${tab} settings`, async () => {
      await click(side, `.settings-tabs [data-tab="${tab}"]`);
      return present(side, shown);
    });
  };
  const tabNames = (side) => page(side, () => [...document.querySelectorAll('[data-testid="tab"] .tab-name')].map((e) => e.textContent.trim()));

  before(async () => {
    shared = mkdtempSync(join(tmpdir(), 'tessaline-handoff-'));
    const hosts = serviceHosts();
    double = await startDouble({ hosts, keys: join(repo, 'build/account'), port: 443, listenHost: '::' });
    writeFileSync(join(shared, 'hosts'), `${readFileSync('/etc/hosts', 'utf8')}\n${hosts.map((h) => `${DOUBLE_ADDRESS} ${h}`).join('\n')}\n`);
    writeFileSync(join(shared, 'bundle.crt'), Buffer.concat([readFileSync(SYSTEM_BUNDLE), readFileSync(double.caFile)]));
    bindNetworkFiles(shared);

    station = spawn(rig, ['run', id, 'b', '--', process.execPath, here], {
      env: { ...process.env, HANDOFF_RIG: 'station', HANDOFF_RIG_SHARED: shared },
      stdio: ['pipe', 'pipe', 'inherit'],
    });
    stationLines = createInterface({ input: station.stdout });
    const ready = await new Promise((ok, fail) => {
      station.once('exit', (code) => fail(new Error(`the station ended (${code})`)));
      stationLines.once('line', (line) => ok(JSON.parse(line)));
    });
    relayServer = await relay({ host: '127.0.0.1', port: 0 }, ready.socket);

    isolated = isolatedEnvironment();
    keyring = await startSecretService(isolated);
    [sides.a, sides.b] = await Promise.all([
      launch({ env: isolated.env, termsAccepted: true }),
      launch({ env: isolated.env, termsAccepted: true, driverPort: relayServer.address().port }),
    ]);
    for (const side of ['a', 'b']) await until(`${side}'s editor`, () => present(side, '[data-testid="app-frame"]'), 40000);
  });
  after(async () => {
    for (const side of ['a', 'b']) await sides[side]?.close().catch(() => {});
    relayServer?.close();
    station?.stdin.end();
    await new Promise((done) => (station && station.exitCode === null ? station.once('exit', done) : done()));
    keyring?.kill();
    isolated?.remove();
    await double?.close();
    if (shared) rmSync(shared, { recursive: true, force: true });
  });

  test('both devices sign in to one account and allow hand-off in Settings ▸ General', async () => {
    for (const side of ['a', 'b']) {
      await menu(side, 'settings');
      await settingsTab(side, 'account', '[data-testid="account-email"]');
      await type(side, '[data-testid="account-email"]', EMAIL);
      await click(side, '[data-testid="account-send"]');
      await until('the code sent', () => present(side, '[data-testid="account-code"]'));
      await type(side, '[data-testid="account-code"]', double.state().mail.get(EMAIL));
      await click(side, '[data-testid="account-verify"]');
      await until(`${side} signed in`, async () => /Signed in as/.test((await text(side, '[data-testid="account-signed-in"]')) ?? ''), 30000);

      await settingsTab(side, 'general', '[data-testid="handoff-settings"]');
      await click(side, '[data-testid="handoff-settings"] .switch-control');
      await until(`${side}'s hand-off on`, () =>
        page(side, () => {
          const on = document.querySelector('[data-testid="handoff-settings"] [role="switch"]');
          return on.checked && !on.disabled;
        }),
      );
      assert.equal(await present(side, '[data-testid="handoff-settings-error"]'), false, await text(side, '[data-testid="handoff-settings-error"]'));
      await shot(side, 'settings');
      await closeDialog(side);
    }
  });

  test('A sends its tab from File ▸ Send to device, B opens the copy in a new tab, and A sees it opened', async () => {
    await menu('a', 'testDonut');
    const name = 'Stitch direction test';
    await until('the design on A', async () => (await tabNames('a')).includes(name));
    assert.equal((await tabNames('b')).includes(name), false);

    await menu('a', 'handoff');
    await until('B listed on A', () => present('a', '.handoff-dialog [data-testid="handoff-peer"]'), 60000);
    await shot('a', 'dialog');
    await click('a', '.handoff-dialog [data-testid="handoff-peer"] button');
    await until('the copy opened on B', async () => (await tabNames('b')).includes(name), 60000);
    await until('A told it was opened', async () => (await text('a', '[data-testid="handoff-status"]')) === 'Opened on the other device.', 30000);
    await shot('a', 'opened');
    await shot('b', 'received');
  });

  test('a tablet of the account with an older app is listed, and a send to it says the copy cannot be opened there', async () => {
    const account = [...double.state().accounts.values()].find((a) => a.email === EMAIL);
    const serviceKey = createPrivateKey(readFileSync(join(repo, `build/account/${account.environment}-signing-key.pem`)))
      .export({ type: 'pkcs8', format: 'der' })
      .toString('hex');
    const started = new Promise((ok) => stationLines.once('line', (line) => ok(JSON.parse(line).peer)));
    const args = ['--fake-hello', '--level', '1', '--platform', 'ios', '--name', TABLET, '--listen', 'any', '--avahi'];
    args.push('--service-key', serviceKey, '--account', account.accountId, '--environment', account.environment);
    station.stdin.write(`${JSON.stringify({ peer: args })}\n`);
    const ready = await started;
    assert.match(ready, /^ready \d+ \S+ [0-9a-f]{32}$/);
    const tablet = `.handoff-dialog [data-testid="handoff-peer"][data-peer="${ready.split(' ')[2]}"]`;

    await until('the tablet listed on A', async () => (await text('a', `${tablet} .handoff-peer-name`)) === TABLET, 60000);
    await click('a', `${tablet} button`);
    await until(
      'A told the tablet cannot open it',
      async () => (await text('a', '[data-testid="handoff-status"]')) === 'This app version cannot open the copy.',
      30000,
    );
    await shot('a', 'tablet');
  });
}
