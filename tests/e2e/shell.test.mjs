// The shell end to end: the window and its page under the policy, commands
// across the ipc scheme, files from the command line and from a second launch.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { app, isolatedEnvironment, launch, repo } from './harness.mjs';

const builtAssets = readdirSync(join(repo, 'build/web/assets'));
const design = Uint8Array.from({ length: 768 }, (_, i) => i % 256);
let session, isolated, designs;

before(async () => {
  isolated = isolatedEnvironment();
  designs = join(isolated.home, 'designs');
  mkdirSync(designs);
  writeFileSync(join(designs, 'Rose.DST'), design);
  writeFileSync(join(designs, 'notes.txt'), 'not a design');
  session = await launch({
    env: isolated.env,
    args: [join(designs, 'Rose.DST'), join(designs, 'notes.txt'), '--open=x.kiv'],
  });
  // Record every event from the start, as the page's bridge would listen.
  await session.script(
    `window.__events = [];
     addEventListener('tessaline:event', (e) => window.__events.push(e.detail));
     arguments[0]();`,
  );
});

after(async () => {
  await session?.close().catch(() => {});
  isolated?.remove();
});

test('the window opens and its page loads from the embedded table under the policy', async () => {
  // The page's scripts ran when the body no longer is the one index.html holds.
  const servedBody = readFileSync(join(repo, 'build/web/index.html'), 'utf8').match(/<body>([\s\S]*)<\/body>/)[1];
  const page = await session.script(
    `const [served, done] = arguments, start = performance.now();
    const changed = () => document.body.innerHTML.replace(/\\s+/g, '') !== served.replace(/\\s+/g, '');
    const poll = () => changed() || performance.now() - start > 20000
      ? done({ width: innerWidth, height: innerHeight, origin: location.origin, scriptsRan: changed() })
      : setTimeout(poll, 50);
    poll();`,
    servedBody,
  );
  assert.deepEqual(page, { width: 1400, height: 900, origin: 'app://localhost', scriptsRan: true });

  const policy = await session.script(`fetch('/index.html').then((r) => arguments[0](r.headers.get('content-security-policy')))`);
  const scriptSrc = policy
    .split(';')
    .map((d) => d.trim())
    .find((d) => d.startsWith('script-src '));
  const scripts = builtAssets.filter((name) => name.endsWith('.js'));
  assert.equal(scriptSrc.match(/'sha256-[A-Za-z0-9+/=]+'/g).length, scripts.length);
  assert.ok(scriptSrc.includes("'wasm-unsafe-eval'"));
  assert.ok(!scriptSrc.includes('unsafe-inline'));

  const inline = await session.script(`const done = arguments[0];
    const violations = [];
    document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
    const s = document.createElement('script');
    s.textContent = 'window.__inlineRan = true';
    document.head.append(s);
    setTimeout(() => done({ ran: window.__inlineRan === true, violations }), 200);`);
  assert.equal(inline.ran, false, 'a script outside the digests must not run');
  assert.match(inline.violations.join(), /script-src/);

  // Nothing navigates the view away from the application's pages.
  const stayed = await session.script(`const done = arguments[0];
    location.href = 'https://example.com/';
    setTimeout(() => done(location.origin), 300);`);
  assert.equal(stayed, 'app://localhost');

  const wasm = builtAssets.find((name) => name.endsWith('.wasm'));
  const compiled = await session.script(
    `WebAssembly.compileStreaming(fetch(arguments[0]))
       .then((m) => arguments[1](m instanceof WebAssembly.Module ? 'module' : String(m)))
       .catch((e) => arguments[1]('refused: ' + e))`,
    `/assets/${wasm}`,
  );
  assert.equal(compiled, 'module');
});

test('a file named on the command line reaches the page through opened_files', async () => {
  const opened = await session.invoke('opened_files');
  assert.deepEqual(opened, { status: 200, raw: false, body: [join(designs, 'Rose.DST')] });
  const read = await session.invoke('read_opened_file', { path: join(designs, 'Rose.DST') });
  assert.equal(read.status, 200);
  assert.equal(read.raw, true);
  assert.deepEqual(read.body, Array.from(design));
  assert.deepEqual((await session.invoke('opened_files')).body, []);
});

test('commands answer JSON values, raw bytes and errors', async () => {
  const catalogue = '[ {"id": "a"} ,\n 2 ]';
  assert.deepEqual(await session.invoke('stitch_font_library_write', { json: catalogue }), {
    status: 200,
    raw: false,
    body: null,
  });
  assert.deepEqual((await session.invoke('stitch_font_library_read')).body, catalogue);

  const cases = [
    ['a name outside the table', 'Opened_files', {}, 404, /Opened_files/],
    ['a missing argument', 'read_opened_file', {}, 400, /read_opened_file.*path/],
    ['a mistyped argument', 'stitch_font_library_write', { json: 5 }, 400, /stitch_font_library_write.*json/],
    ['a body error', 'stitch_font_library_write', { json: '{}' }, 400, /^font-storage-invalid$/],
    ['an unchosen path', 'read_opened_file', { path: join(designs, 'notes.txt') }, 400, /^path was not chosen in this session$/],
    ['a body error of the film store', 'film_begin', { name: 'clip.MP4' }, 400, /^film-name$/],
  ];
  for (const [name, command, args, status, text] of cases) {
    const answer = await session.invoke(command, args);
    assert.equal(answer.status, status, name);
    assert.match(answer.body, text, name);
  }
});

test('a second launch hands its file to the running instance', async () => {
  const second = join(designs, 'second.dst');
  writeFileSync(second, 'second');
  const launched = spawnSync(app, [second, '--ignored.kiv'], { env: isolated.env, timeout: 15_000 });
  assert.equal(launched.status, 0, String(launched.stderr));

  const events = await session.script(`const done = arguments[0];
    const poll = () => window.__events.some((e) => e.event === 'open-files')
      ? done(window.__events) : setTimeout(poll, 50);
    poll();`);
  assert.deepEqual(
    events.filter((e) => e.event === 'open-files').map((e) => e.payload),
    [[second]],
  );
  assert.deepEqual((await session.invoke('opened_files')).body, [second]);
  assert.deepEqual((await session.invoke('read_opened_file', { path: second })).body, Array.from(Buffer.from('second')));
});

test("the desktop's open requests hand over file paths and make them known", async () => {
  const picture = join(designs, 'image.tiff');
  const kiv = join(designs, 'Opened.kiv');
  writeFileSync(picture, 'tiff');
  writeFileSync(kiv, 'kiv');
  await session.script('window.__events = []; arguments[0]()');
  // What a file manager sends when the user opens files with the application.
  const uris = [`file://${picture}`, 'https://example.com/x.kiv', `file://${kiv}`];
  const call = spawnSync(
    'gdbus',
    [
      'call',
      '--session',
      '--dest',
      'com.harlowen.tessaline',
      '--object-path',
      '/com/harlowen/tessaline',
      '--method',
      'org.freedesktop.Application.Open',
      `[${uris.map((u) => `'${u}'`).join(', ')}]`,
      '{}',
    ],
    { env: isolated.env, timeout: 15_000 },
  );
  assert.equal(call.status, 0, String(call.stderr));

  const events = await session.script(`const done = arguments[0];
    const poll = () => window.__events.length ? done(window.__events) : setTimeout(poll, 50);
    poll();`);
  assert.deepEqual(events, [{ event: 'open-files', payload: [picture, kiv] }]);
  assert.deepEqual((await session.invoke('opened_files')).body, [picture, kiv]);
  assert.deepEqual(await session.invoke('read_opened_file', { path: picture }), {
    status: 400,
    raw: false,
    body: 'not an openable file type',
  });
  assert.deepEqual((await session.invoke('read_opened_file', { path: kiv })).body, Array.from(Buffer.from('kiv')));
});

test('the page focuses and creates windows, opens only web and mail addresses and fetches only from the account service', async () => {
  const calls = [
    ['window_focus', { label: 'help' }, 200, false],
    [
      'window_create',
      { label: 'help', url: 'index.html?help=1', title: 'Handbuch', width: 980, height: 900, minWidth: 560, minHeight: 420, resizable: true, theme: null },
      200,
      null,
    ],
    ['window_focus', { label: 'help' }, 200, true],
    [
      'window_create',
      { label: 'help', url: 'index.html', title: 'x', width: 1, height: 1, minWidth: 1, minHeight: 1, resizable: true, theme: 'dark' },
      400,
      'a window labelled help exists',
    ],
    [
      'window_create',
      { label: 'other', url: 'https://example.com/', title: 'x', width: 1, height: 1, minWidth: 1, minHeight: 1, resizable: true, theme: null },
      400,
      'a window shows a page of the application',
    ],
    ['window_set_theme', { theme: 'light' }, 200, null],
    ['open_url', { url: 'file:///etc/passwd' }, 400, 'url not allowed: file:///etc/passwd'],
    [
      'http_fetch',
      { url: 'https://example.com/licence/account.php', method: 'POST', body: '{}' },
      400,
      'url not allowed: https://example.com/licence/account.php',
    ],
  ];
  for (const [command, args, status, body] of calls) {
    assert.deepEqual(await session.invoke(command, args), { status, raw: false, body }, command);
  }
});
