// Drives the real application through WebKitWebDriver: starts the driver,
// opens a session that launches `tessaline --automation`, and calls commands
// from inside the page the way the page's bridge does (fetch to the ipc
// scheme), so every call crosses the same policy and scheme as the editor's.
import { spawn, spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { closeSync, existsSync, mkdirSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const repo = resolve(here, '../..');
export const app = join(repo, 'build/native/app/tessaline');
const webRequire = createRequire(join(repo, 'web/package.json'));
const { default: WebDriver } = await import(pathToFileURL(webRequire.resolve('webdriver')).href);

function freePort() {
  return new Promise((ok, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => ok(port));
    });
  });
}

async function waitForDriver(port, deadline) {
  while (Date.now() < deadline) {
    try {
      const r = await fetch(`http://127.0.0.1:${port}/status`);
      if (r.ok) return;
    } catch {}
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('WebKitWebDriver did not start');
}

/**
 * Starts `command` with file descriptor 3 writing to `file`, and blocks until
 * the daemon has written its first line there (its display or bus address):
 * isolatedEnvironment() is synchronous for its callers.
 */
function startDaemon(command, args, file) {
  const fd = openSync(file, 'w');
  const child = spawn(command, args, { stdio: ['ignore', 'ignore', 'ignore', fd] });
  closeSync(fd);
  const pause = new Int32Array(new SharedArrayBuffer(4));
  const deadline = Date.now() + 20_000;
  for (;;) {
    const text = readFileSync(file, 'utf8');
    if (text.includes('\n')) return { child, line: text.slice(0, text.indexOf('\n')).trim() };
    if (Date.now() > deadline) {
      child.kill();
      throw new Error(`${command} did not start`);
    }
    Atomics.wait(pause, 0, 0, 20);
  }
}

/**
 * An X authority file with one cookie for any display, in the Xauth format
 * (each field a big-endian length and its bytes): the display number is
 * chosen by the X server only after it has read the file.
 */
function writeXAuthority(path) {
  const field = (bytes) => {
    const length = Buffer.alloc(2);
    length.writeUInt16BE(bytes.length);
    return [length, bytes];
  };
  const anyFamily = Buffer.from([0xff, 0xff]);
  const none = Buffer.alloc(0);
  const entry = [anyFamily, ...field(none), ...field(none), ...field(Buffer.from('MIT-MAGIC-COOKIE-1')), ...field(randomBytes(16))];
  writeFileSync(path, Buffer.concat(entry), { mode: 0o600 });
}

const running = new Set();
process.on('exit', () => running.forEach((child) => child.kill()));

/**
 * A home folder, an X display and a D-Bus session of its own, so a run never
 * sees another run's data or windows, and runs side by side never hand over
 * to each other's instance (single instance runs over the session bus).
 */
export function isolatedEnvironment() {
  const home = mkdtempSync(join(tmpdir(), 'tessaline-e2e-'));
  // The display's cookie and the daemons' answers live beside the home, so
  // the home holds only what the application writes.
  const session = mkdtempSync(join(tmpdir(), 'tessaline-e2e-session-'));
  const xauthority = join(session, 'Xauthority');
  writeXAuthority(xauthority);
  const x = startDaemon('Xvfb', ['-displayfd', '3', '-auth', xauthority, '-nolisten', 'tcp', '-screen', '0', '1600x1000x24'], join(session, 'display'));
  const bus = startDaemon('dbus-daemon', ['--session', '--nofork', '--print-address=3'], join(session, 'bus'));
  // The daemons do not keep the test process alive: a file that forgets to
  // remove its environment still ends, and the exit handler stops them.
  for (const daemon of [x, bus]) {
    daemon.child.unref();
    running.add(daemon.child);
  }
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config'),
    DISPLAY: `:${x.line}`,
    XAUTHORITY: xauthority,
    DBUS_SESSION_BUS_ADDRESS: bus.line,
    NO_AT_BRIDGE: '1',
    // The software renderer's shader cache is written by the web process as
    // it ends, racing the removal of the home; a test run gains nothing from it.
    MESA_SHADER_CACHE_DISABLE: 'true',
  };
  const remove = () => {
    for (const daemon of [bus, x]) {
      daemon.child.kill();
      running.delete(daemon.child);
    }
    // The application's web process may still be writing its caches as it
    // ends: removal retries while files appear under it (for up to 5 s on a
    // loaded machine); a folder that still will not go is only reported, as
    // what the test checked has been checked.
    for (const folder of [home, session]) {
      try {
        rmSync(folder, { recursive: true, force: true, maxRetries: 50, retryDelay: 100 });
      } catch (e) {
        console.warn(`e2e: the test folder ${folder} was left behind: ${e.message}`);
      }
    }
  };
  return { home, env, remove };
}

/**
 * A Secret Service of the test's own (gnome-keyring, unlocked) on the
 * environment's session bus, with a runtime folder in its home; resolves
 * with the daemon once the bus knows the service.
 */
export async function startSecretService(isolated) {
  const runtime = join(isolated.home, 'run');
  mkdirSync(runtime, { mode: 0o700 });
  isolated.env.XDG_RUNTIME_DIR = runtime;
  const daemon = spawn('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'], {
    env: isolated.env,
    stdio: ['pipe', 'ignore', 'ignore'],
  });
  daemon.stdin.end('test');
  const ask = ['--session', '--print-reply', '--dest=org.freedesktop.DBus', '/', 'org.freedesktop.DBus.NameHasOwner', 'string:org.freedesktop.secrets'];
  await until('the Secret Service', () => spawnSync('dbus-send', ask, { env: isolated.env, encoding: 'utf8' }).stdout.includes('boolean true'));
  return daemon;
}

/** The local-storage key and the fingerprint of the binding terms of use, as the page computes them. */
export const TERMS_RECORD_KEY = 'tessaline.eula.v1';
export function termsHash() {
  const text = readFileSync(join(repo, 'web/shell/legal/texts/de/licence.md'), 'utf8');
  let hash = 2166136261;
  for (let i = 0; i < text.length; i++) hash = Math.imul(hash ^ text.charCodeAt(i), 16777619) >>> 0;
  return hash.toString(16).padStart(8, '0');
}

/**
 * Starts WebKitWebDriver with `env` (the application it launches inherits
 * it) on a free port of 127.0.0.1; answers {port, stop}.
 */
export async function startDriver(env) {
  const port = await freePort();
  // The application writes its page's console to the driver's output under
  // automation: passed on, and the last of it kept for tests that read what
  // a page said as it closed.
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let said = '';
  const keep = (to) => (chunk) => {
    to.write(chunk);
    said = (said + chunk.toString('utf8')).slice(-(1 << 20));
  };
  driver.stdout.on('data', keep(process.stdout));
  driver.stderr.on('data', keep(process.stderr));
  try {
    await waitForDriver(port, Date.now() + 30_000);
  } catch (e) {
    // A driver left running would keep the test process alive.
    driver.kill();
    throw e;
  }
  return { port, stop: () => driver.kill(), output: () => said };
}

/**
 * Starts the application under WebKitWebDriver with `args` after --automation.
 * Resolves with {client, env, invoke, script, close} once the page has loaded;
 * `env` is the application's environment (its display and session bus).
 * With `driverPort` the session goes to a driver already listening there
 * (one started elsewhere with the application's environment), which stays.
 *
 * A first start shows the terms of use alone (the editor, its toolbar and
 * the opened-file hand-over wait behind them). With `termsAccepted` the
 * acceptance record is stored in the page's local storage and the page
 * loaded again, so the test starts in the editor as a returning user does.
 */
export async function launch({ args = [], env, termsAccepted = false, driverPort = null }) {
  const driver = driverPort === null ? await startDriver(env) : { port: driverPort, stop: () => {}, output: () => '' };
  let client;
  try {
    client = await WebDriver.newSession({
      hostname: '127.0.0.1',
      port: driver.port,
      path: '/',
      logLevel: 'warn',
      connectionRetryCount: 0,
      capabilities: { 'webkitgtk:browserOptions': { binary: app, args: ['--automation', ...args] } },
    });
  } catch (e) {
    driver.stop();
    throw e;
  }
  await client.setTimeouts(undefined, undefined, 60_000);
  const script = (body, ...values) => client.executeAsyncScript(body, values);
  await waitForPage(script);
  if (termsAccepted) {
    const record = { hash: termsHash(), acceptedAt: new Date().toISOString(), appVersion: 'e2e', lang: 'en' };
    await script('localStorage.setItem(arguments[0], arguments[1]); arguments[2]()', TERMS_RECORD_KEY, JSON.stringify(record));
    await client.refresh();
    await waitForPage(script);
  }
  return {
    client,
    env,
    script,
    invoke: (command, body, headers) => invoke(script, command, body, headers),
    /** What the application and its page wrote to their output so far (the last MiB). */
    output: driver.output,
    /** Runs `body` (a page function, or its text) with `args` in the page; a throw answers {error}. */
    page: (body, ...args) =>
      script(
        `const done = arguments[arguments.length - 1];
  Promise.resolve((${body})(...Array.from(arguments).slice(0, -1))).then(done, (e) => done({ error: String(e && e.message || e) }));`,
        ...args,
      ),
    /** Sets the select `selector` finds to `value` as a user's pick does (a change event); answers the value it shows then. */
    choose(selector, value) {
      return this.page(
        (s, v) => {
          const select = document.querySelector(s);
          select.value = v;
          select.dispatchEvent(new Event('change', { bubbles: true }));
          return select.value;
        },
        selector,
        value,
      );
    },
    /** The element `selector` finds, once there is one. */
    async element(selector) {
      const found = await until(selector, async () => {
        try {
          return await client.findElement('css selector', selector);
        } catch {
          return null;
        }
      });
      return Object.values(found)[0];
    },
    /** Clicks the element `selector` finds, once there is one. */
    async click(selector) {
      await client.elementClick(await this.element(selector));
    },
    /** Presses and releases each key in turn (WebDriver key values: '\uE00C' is Escape). */
    keys: (...values) =>
      client.performActions([
        {
          type: 'key',
          id: 'keys',
          actions: values.flatMap((v) => [
            { type: 'keyDown', value: v },
            { type: 'keyUp', value: v },
          ]),
        },
      ]),
    async close() {
      try {
        await client.deleteSession();
      } finally {
        driver.stop();
      }
    },
  };
}

/**
 * Starts the scripted file-chooser portal (file_portal.py) in the test's
 * session; the application must run with GTK_USE_PORTAL=1. Answers
 * {answer(list), calls(), stop()}: `answer` scripts the next dialogs (a path
 * chosen, or null for a cancelled dialog), `calls` lists the dialogs asked.
 */
export async function startPortal(home, env) {
  const answers = join(home, 'portal-answers.json');
  const log = join(home, 'portal-log.jsonl');
  writeFileSync(answers, '[]');
  const portal = spawn('/usr/bin/python3', [join(repo, 'tests/e2e/file_portal.py'), answers, log], {
    env,
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  await new Promise((ready, fail) => {
    portal.once('exit', (code) => fail(new Error(`the file portal ended (${code})`)));
    portal.stdout.once('data', ready);
  });
  return {
    answer: (list) => writeFileSync(answers, JSON.stringify(list)),
    calls: () =>
      existsSync(log)
        ? readFileSync(log, 'utf8')
            .trim()
            .split('\n')
            .map((l) => JSON.parse(l))
        : [],
    stop: () =>
      new Promise((done) => {
        portal.once('exit', done);
        portal.kill();
      }),
  };
}

async function waitForPage(script) {
  const deadline = Date.now() + 45_000;
  while (Date.now() < deadline) {
    const state = await script('arguments[arguments.length - 1](location.href + " " + document.readyState)');
    if (state.startsWith('app://') && state.endsWith('complete')) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('the page did not load');
}

/**
 * Calls one command from the page. Answers {status, raw, body}: body is the
 * parsed JSON, an array of byte values for raw answers, or the error text.
 * `body` is sent as JSON text unless it is a string already.
 */
export function invoke(script, command, body = {}, headers = { 'Content-Type': 'application/json' }) {
  return script(
    `const [command, body, headers, done] = arguments;
     fetch('ipc://localhost/' + command, { method: 'POST', body, headers })
       .then(async (r) => {
         const raw = r.headers.get('x-tessaline-raw') === '1';
         if (raw) return done({ status: r.status, raw, body: Array.from(new Uint8Array(await r.arrayBuffer())) });
         const text = await r.text();
         done({ status: r.status, raw, body: r.ok && text !== '' ? JSON.parse(text) : text });
       })
       .catch((e) => done({ status: 0, raw: false, body: String(e) }));`,
    command,
    typeof body === 'string' ? body : JSON.stringify(body),
    headers,
  );
}

/** Polls `probe` until it answers something truthy; fails after `ms` naming `what`. */
export async function until(what, probe, ms = 20000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await probe();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/**
 * Saves a screenshot of the window to build/e2e/screenshots/<name>.png and
 * answers its PNG bytes. Take Screenshot answers once the view presents its
 * next frame; a renderer that never presents one on a still page would leave
 * it unanswered, so a screenshot that takes longer than `ms` fails instead.
 */
export async function screenshot(session, name, ms = 15_000) {
  let timer;
  const late = new Promise((_, fail) => {
    // Under Xvfb, WebKit with its DMA-BUF renderer or its compositing turned
    // off never answers on a still page: name the variable if it is set.
    const forced = ['WEBKIT_DISABLE_DMABUF_RENDERER', 'WEBKIT_DISABLE_COMPOSITING_MODE'].filter((v) => session.env?.[v]);
    const hint = forced.length ? `; ${forced.join(' and ')} set` : '';
    timer = setTimeout(() => fail(new Error(`Take Screenshot gave no answer within ${ms} ms (${name}${hint})`)), ms);
  });
  const png = Buffer.from(await Promise.race([session.client.takeScreenshot(), late]).finally(() => clearTimeout(timer)), 'base64');
  const folder = join(repo, 'build/e2e/screenshots');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, `${name}.png`), png);
  return png;
}
