// What the account's end-to-end test and its benchmark share: running a file
// inside the account double's own network (tests/doubles/offline.sh), the
// double's test hooks and a started application with the steps of the account section a user takes.
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { request } from 'node:https';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, repo, until } from './harness.mjs';

/** The double's address inside its network; unset outside it. */
export const doubleUrl = process.env.ACCOUNT_DOUBLE_URL;

/** Runs node on `fileUrl` under offline.sh: its exit status (77 when the network cannot be made: no root) and output. */
export function runOffline(fileUrl, { nodeArgs = [], args = [] } = {}) {
  // A run of its own, not a child of a test runner.
  const { NODE_TEST_CONTEXT, ...own } = process.env;
  const command = [process.execPath, ...nodeArgs, fileURLToPath(fileUrl), ...args];
  return spawnSync(join(repo, 'tests/doubles/offline.sh'), command, { encoding: 'utf8', env: own });
}

/** A test hook of the double (GET, or POST of `body`), trusted through the bundle offline.sh extended. */
export function hook(path, body) {
  const ca = readFileSync('/etc/ssl/certs/ca-certificates.crt');
  return new Promise((ok, fail) => {
    const r = request(`${doubleUrl}${path}`, { method: body ? 'POST' : 'GET', ca, headers: { 'Content-Type': 'application/json' } }, (res) => {
      let text = '';
      res.on('data', (c) => (text += c));
      res.on('end', () => ok(JSON.parse(text)));
    });
    r.on('error', fail);
    r.end(body ? JSON.stringify(body) : undefined);
  });
}

export const mailedCode = async (email) => (await hook(`/__double/mail?email=${encodeURIComponent(email)}`)).code;

/** Starts the application (the terms accepted on the `first` start) once its editor shows; answers it with the steps a user takes. */
export async function startAccountApp(env, first = false) {
  const session = await launch({ env, termsAccepted: first });
  const page = (body, ...args) => session.page(body, ...args);
  const present = (selector) => page('(s) => !!document.querySelector(s)', selector);
  const text = (selector) => page('(s) => document.querySelector(s)?.textContent?.trim() ?? null', selector);
  const click = async (selector) => session.client.elementClick(await session.element(selector));
  const type = async (selector, value) => session.client.elementSendKeys(await session.element(selector), value);
  const menu = async (name, key) => {
    await click(`[data-testid="menu-${name}"]`);
    await click(`.toolbar-menu-popup [data-key="${key}"]`);
  };
  await until('the editor', () => present('[data-testid="app-frame"]'), 40000);
  const app = {
    session,
    page,
    present,
    text,
    click,
    type,
    menu,
    async closeDialog() {
      await page(() => document.querySelector('.modal-footer .btn-primary, .modal-close')?.click());
      await until('the dialog closed', async () => !(await present('.modal-backdrop')));
    },
    // The dialog moves as it opens: a click that lands before it settles is tried again.
    async openAccount() {
      await menu('file', 'settings');
      await until('the account section', async () => {
        await click('.settings-tabs [data-tab="account"]');
        return present('[data-testid="account-section"]');
      });
    },
    /** Signs in from the open account section with the code the double mailed. */
    async signIn(email) {
      await type('[data-testid="account-email"]', email);
      await click('[data-testid="account-send"]');
      await until('the code sent', () => present('[data-testid="account-code"]'));
      const code = await mailedCode(email);
      await type('[data-testid="account-code"]', code);
      await click('[data-testid="account-verify"]');
      await until('signed in', async () => ((await text('[data-testid="account-signed-in"]')) ?? '').includes(email), 30000);
      return code;
    },
  };
  return app;
}
