// The page end to end: it starts in the system's language and in the chosen
// appearance, and a start-up that throws ends on the crash screen.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { isolatedEnvironment, launch, repo } from './harness.mjs';

/**
 * Environment variables that make `name` (such as "de_DE.UTF-8") the system's
 * language. The locale is compiled once into the build folder, so the test
 * needs no locale installed on the machine.
 */
function systemLanguage(name) {
  const folder = join(repo, 'build/e2e/locales');
  if (!existsSync(join(folder, name))) {
    mkdirSync(folder, { recursive: true });
    const built = spawnSync('localedef', ['-i', name.split('.')[0], '-f', 'UTF-8', join(folder, name)], { encoding: 'utf8' });
    assert.ok(existsSync(join(folder, name)), `localedef ${name}: ${built.stderr}`);
  }
  return { LOCPATH: folder, LANG: name, LC_ALL: '', LC_MESSAGES: '', LANGUAGE: '' };
}

/** The text a key has in a language's tables. */
function tableText(language, module, key) {
  const source = readFileSync(join(repo, `web/locales/${language}/${module}.ts`), 'utf8');
  const match = new RegExp(`'${key.replaceAll('.', '\\.')}':\\s*'([^']*)'`).exec(source);
  assert.ok(match, `${key} in ${language}/${module}`);
  return match[1];
}

/**
 * Runs `use` with the application started in a home of its own, then ends
 * it: one instance at a time, as a second launch would hand over to the first.
 */
async function withApp(env, use) {
  const isolated = isolatedEnvironment();
  try {
    const session = await launch({ env: { ...isolated.env, ...env } });
    try {
      return await use(session);
    } finally {
      await session.close().catch(() => {});
    }
  } finally {
    isolated.remove();
  }
}

/** Waits until the page has shown the application (its first interactive frame) or the crash screen. */
function settled(session) {
  return session.script(`const done = arguments[0], start = performance.now();
    const poll = () => {
      const crash = document.querySelector('.crash-screen');
      if (performance.getEntriesByName('tessaline:interactive').length || crash || performance.now() - start > 20000)
        done({
          lang: document.documentElement.lang,
          theme: document.documentElement.dataset.theme ?? null,
          background: getComputedStyle(document.body).backgroundColor,
          crash: crash && { role: crash.getAttribute('role'), title: crash.querySelector('h1')?.textContent,
                            details: crash.querySelector('pre')?.textContent },
          interactive: performance.getEntriesByName('tessaline:interactive').length > 0,
        });
      else setTimeout(poll, 25);
    };
    poll();`);
}

async function reloadWith(session, setup) {
  await session.script(`${setup}; arguments[0]();`);
  await session.client.refresh();
  return settled(session);
}

test('the page starts in German and in English as the system language says', async () => {
  for (const [system, expected] of [
    ['de_DE.UTF-8', 'de'],
    ['en_US.UTF-8', 'en'],
  ]) {
    await withApp(systemLanguage(system), async (session) => {
      const page = await settled(session);
      assert.equal(page.lang, expected, system);
      assert.equal(page.interactive, true, system);
      // The crash screen is the one translated view that start-up alone can show.
      const crashed = await reloadWith(session, `sessionStorage.setItem('tessaline.fault.startup', '1')`);
      assert.equal(crashed.crash?.title, tableText(expected, 'panels', 'crash.title'), system);
    });
  }
});

test('light and dark appearance switch the palette', async () => {
  await withApp(systemLanguage('en_US.UTF-8'), async (session) => {
    await settled(session);
    const light = await reloadWith(session, `localStorage.setItem('loomquill.appearance.v1', 'light')`);
    assert.deepEqual([light.theme, light.background], ['light', 'rgb(247, 248, 250)']);
    const dark = await reloadWith(session, `localStorage.setItem('loomquill.appearance.v1', 'dark')`);
    assert.deepEqual([dark.theme, dark.background], ['dark', 'rgb(22, 24, 29)']);
  });
});

test('the crash screen shows when start-up throws, and the page starts again once it no longer does', async () => {
  await withApp(systemLanguage('en_US.UTF-8'), async (session) => {
    await settled(session);
    const crashed = await reloadWith(session, `sessionStorage.setItem('tessaline.fault.startup', '1')`);
    assert.deepEqual(crashed.crash, { role: 'alert', title: 'Something went wrong', details: 'start-up fault injected' });
    assert.equal(crashed.interactive, false);
    const again = await reloadWith(session, `sessionStorage.removeItem('tessaline.fault.startup')`);
    assert.equal(again.crash, null);
    assert.equal(again.interactive, true);
  });
});

/**
 * The X window whose title holds `word`, with its size and size hints, once it
 * has appeared. Found by an ASCII word: the X tools print other characters of
 * a title in encodings of their own.
 */
async function xWindow(word, env) {
  const deadline = Date.now() + 15_000;
  while (Date.now() < deadline) {
    const tree = spawnSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8', env }).stdout;
    const line = tree.split('\n').find((l) => /"[^"]*"/.exec(l)?.[0].includes(word));
    const found = line && /^\s*(0x[0-9a-f]+) .*?\s(\d+)x(\d+)[+-]/.exec(line);
    if (found) {
      const hints = spawnSync('xprop', ['-id', found[1], 'WM_NORMAL_HINTS'], { encoding: 'utf8', env }).stdout;
      const minimum = /minimum size: (\d+) by (\d+)/.exec(hints);
      return { width: Number(found[2]), height: Number(found[3]), minimum: minimum && [Number(minimum[1]), Number(minimum[2])] };
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`no window titled with ${word}`);
}

test('the manual window "help" opens at 980 x 900 with its minimum size of 560 x 420', async () => {
  const env = systemLanguage('en_US.UTF-8');
  await withApp(env, async (session) => {
    await settled(session);
    const title = tableText('en', 'help', 'help.windowTitle');
    // The request the page's openHelpWindow sends (its unit test holds it to these values).
    const created = await session.invoke('window_create', {
      label: 'help',
      url: 'index.html?help=1',
      title,
      width: 980,
      height: 900,
      minWidth: 560,
      minHeight: 420,
      resizable: true,
      theme: null,
    });
    assert.equal(created.status, 200, String(created.body));
    const window = await xWindow(title.split(' ').at(-1), session.env);
    assert.deepEqual(window, { width: 980, height: 900, minimum: [560, 420] });
    assert.deepEqual((await session.invoke('window_focus', { label: 'help' })).body, true);
  });
});
