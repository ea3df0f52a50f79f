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
