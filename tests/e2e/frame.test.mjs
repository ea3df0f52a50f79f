// The application frame as a new user meets it: the terms of use on the
// first start (read, accepted, gone at the next start), then the editor:
// saving a design and opening it again from the recent list and from the
// command line, exporting machine files (read back with tessaline-cli),
// the hoop question, the shortcuts and about dialogs, and the question
// before a window with unsaved work is closed. File dialogs are answered
// by the scripted portal.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { designOf, leaf, object, rect, rose, standardFill } from './designs.mjs';
import { isolatedEnvironment, launch, repo, screenshot, startPortal, termsHash, TERMS_RECORD_KEY, until } from './harness.mjs';

const cli = join(repo, 'build/native/engine/cli/tessaline-cli');

const design = (name, size) =>
  designOf(
    name,
    { name: 'Test (100 × 100 mm)', widthMm: 100, heightMm: 100 },
    [rose, leaf],
    [
      object('Petal', 'rose', rect(-size / 2, -size / 2, size, size), standardFill, { id: 'a' }),
      object('Leaf', 'leaf', rect(-size / 4, -size / 4, size / 2, size / 2), { ...standardFill, angleDeg: 135 }, { id: 'b' }),
    ],
  );

let isolated, portal, session;
/** The portal answers the n-th file dialog with the n-th path chosen. */
const chosen = [];
const choose = (path) => portal.answer(chosen.push(path) && chosen);
const env = () => ({ ...isolated.env, GTK_USE_PORTAL: '1' });
const shot = (name) => screenshot(session, `frame-${name}`);
const page = (body, ...args) => session.page(body, ...args);
const present = (selector) => page('(s) => !!document.querySelector(s)', selector);
const text = (selector) => page('(s) => document.querySelector(s)?.textContent?.trim() ?? null', selector);

async function click(selector) {
  const el = await until(selector, async () => {
    try {
      return await session.client.findElement('css selector', selector);
    } catch {
      return null;
    }
  });
  await session.client.elementClick(Object.values(el)[0]);
}
/** Opens a toolbar menu and chooses an item by its key, as a user clicks. */
async function menu(name, key) {
  await click(`[data-testid="menu-${name}"]`);
  await click(`.toolbar-menu-popup [data-key="${key}"]`);
}
const keys = (...values) => session.keys(...values);
const chord = (mod, key) =>
  session.client.performActions([
    {
      type: 'key',
      id: 'keys',
      actions: [
        { type: 'keyDown', value: mod },
        { type: 'keyDown', value: key },
        { type: 'keyUp', value: key },
        { type: 'keyUp', value: mod },
      ],
    },
  ]);
const CTRL = '\uE009';
/** The next toast whose text matches. */
async function toast(pattern) {
  let seen = null;
  try {
    return await until(
      `a toast matching ${pattern}`,
      async () => {
        seen = (await text('[data-testid="toast"] span')) ?? seen;
        return seen && pattern.test(seen) && seen;
      },
      30000,
    );
  } catch (error) {
    const state = await page(() => ({
      activity: document.querySelector('.export-activity')?.textContent,
      dialog: document.querySelector('.modal-title')?.textContent,
    }));
    throw new Error(`${error.message}; the last toast said: ${seen}; ${JSON.stringify(state)}; dialogs asked: ${JSON.stringify(portal.calls())}`);
  }
}
const dismissToasts = () => page(() => document.querySelectorAll('[data-testid="toast"] button').forEach((b) => b.click()));
const editorReady = () =>
  until('the editor', async () => (await present('[data-testid="app-frame"]')) && (await page(() => !!globalThis.tessalineCanvas)), 40000);
const loadDesign = (project) => page('(p) => tessalineCanvas.load(p)', project);
const info = (file) => spawnSync(cli, ['info', file], { encoding: 'utf8' });

before(async () => {
  isolated = isolatedEnvironment();
  portal = await startPortal(isolated.home, env());
});

after(async () => {
  await session?.close().catch(() => {});
  await portal?.stop();
  isolated?.remove();
});

test('a first start shows only the terms of use; once read and accepted they are gone, also at the next start', async () => {
  session = await launch({ env: env() });
  await until('the terms', () => present('[data-testid="terms-accept"]'), 40000);
  assert.equal(await present('[data-testid="app-frame"]'), false, 'the editor waits behind the terms');
  assert.equal(await page(() => document.querySelector('[data-testid="terms-accept"]').disabled), true, 'accept waits until the text is read');

  // Choosing Polish switches the whole interface and shows the English terms.
  const chooser = Object.values(await session.client.findElement('css selector', '.terms-language select'))[0];
  await session.client.elementClick(chooser);
  await page(() => {
    const select = document.querySelector('.terms-language select');
    select.value = 'pl';
    select.dispatchEvent(new Event('change', { bubbles: true }));
  });
  await until('the Polish interface', () => page(() => document.documentElement.lang === 'pl'));
  await until('the English terms', async () => /Terms of use/.test(await text('.terms-text h2')));
  assert.equal(await page(() => document.documentElement.lang), 'pl');
  await shot('terms-polish');

  // Declining keeps the gate and says why.
  await click('.terms-gate .modal-footer .btn:not(.btn-primary)');
  await until('the declined note', () => present('.terms-declined'));

  // Reading to the end enables "accept".
  const box = Object.values(await session.client.findElement('css selector', '[data-testid="terms-text"]'))[0];
  const rect = await session.client.getElementRect(box);
  for (let i = 0; i < 30 && (await page(() => document.querySelector('[data-testid="terms-accept"]').disabled)); i++) {
    await session.client.performActions([
      {
        type: 'wheel',
        id: 'wheel',
        actions: [
          {
            type: 'scroll',
            x: Math.round(rect.x + rect.width / 2),
            y: Math.round(rect.y + rect.height / 2),
            deltaX: 0,
            deltaY: 400,
            duration: 0,
            origin: 'viewport',
          },
        ],
      },
    ]);
  }
  await shot('terms-read');
  await click('[data-testid="terms-accept"]');
  await editorReady();
  const record = JSON.parse(await page('(k) => localStorage.getItem(k)', TERMS_RECORD_KEY));
  assert.equal(record.hash, termsHash(), 'the German terms are the accepted ones');
  assert.equal(record.lang, 'en', 'the language of the terms shown');
  await shot('editor');

  // The next start goes straight to the editor.
  await session.close();
  session = await launch({ env: env() });
  await editorReady();
  assert.equal(await present('[data-testid="terms-accept"]'), false);
  // Back to English for the rest of the tests.
  await page(() => localStorage.setItem('loomquill.locale', 'en'));
  await session.client.refresh();
  await editorReady();
});

test('a design is saved, then opened again from the recent list and from the command line', async () => {
  await loadDesign(design('Rose', 40));
  const saved = join(isolated.home, 'Rose.kiv');
  choose(saved);
  await menu('file', 'save');
  assert.match(await toast(/Rose\.kiv/), /Saved: Rose\.kiv/);
  assert.equal(readFileSync(saved).subarray(0, 7).toString('latin1'), 'RIZODU1', 'a sealed project file');
  await dismissToasts();

  await menu('file', 'new');
  await menu('file', 'recent-0');
  assert.match(await toast(/opened/), /Rose/);
  await dismissToasts();
  await shot('recent');

  await session.close();
  session = await launch({ env: env(), args: [saved] });
  await editorReady();
  assert.match(await toast(/opened/), /Rose/);
});

test('exports write DST alone and all formats with the EXP companions, and tessaline-cli reads them back', async () => {
  await dismissToasts();
  await loadDesign(design('Rose', 40));
  const out = join(isolated.home, 'out');
  mkdirSync(out);
  choose(join(out, 'rose.dst'));
  await menu('export', 'dst');
  const done = await toast(/saved ·/);
  const stitches = Number(done.match(/([\d,]+) stitches/)[1].replace(/,/g, ''));
  const dst = info(join(out, 'rose.dst'));
  assert.equal(dst.status, 0, dst.stderr);
  const readBack = (out) => Number(out.match(/^stitches: (\d+)$/m)?.[1]);
  // Machine formats encode long moves and ends in their own way, so counts may differ slightly.
  const near = (n) => Math.abs(n - stitches) <= stitches * 0.02;
  assert.ok(near(readBack(dst.stdout)), `the file holds the ${stitches} stitches the toast names: ${dst.stdout}`);
  await dismissToasts();

  const all = join(isolated.home, 'all');
  mkdirSync(all);
  choose(all);
  await menu('export', 'all');
  await toast(/all formats/);
  const written = readdirSync(all).sort();
  const ext = (name) => name.slice(name.lastIndexOf('.') + 1);
  assert.deepEqual(written.map(ext).sort(), ['bmp', 'dst', 'exp', 'inf', 'jef', 'pes', 'tap', 'vp3', 'xxx']);
  // VP3 and XXX are written only; the others are read back.
  for (const name of written.filter((n) => ['dst', 'exp', 'pes', 'jef', 'tap'].includes(ext(n)))) {
    const read = info(join(all, name));
    assert.equal(read.status, 0, `${name}: ${read.stderr}`);
    assert.ok(near(readBack(read.stdout)), `${name}: ${read.stdout}`);
  }
  for (const name of written) assert.ok(readFileSync(join(all, name)).length > 0, `${name} is empty`);
  await dismissToasts();
});

test('a design larger than its hoop asks before it is exported; the hoop button chooses another hoop', async () => {
  // With multi-hoop on (the default) such a design is exported frame by
  // frame instead; the question comes for a design sewn in one hooping.
  await menu('file', 'settings');
  await until('the settings', () => present('.settings-dialog'));
  await click('.settings-tabs [data-tab="multihoop"]');
  await click('[data-testid="settings-multihoop"]');
  await click('.settings-dialog .modal-footer .btn-primary');
  await until('the settings closed', async () => !(await present('.modal-backdrop')));
  await loadDesign(design('Big', 140));
  const out = join(isolated.home, 'big.dst');
  choose(out);
  await menu('export', 'dst');
  await until('the hoop question', () => present('[data-testid="confirm-go"]'), 30000);
  await shot('hoop-question');
  await click('[data-testid="confirm-go"]');
  await toast(/saved ·/);
  assert.ok(existsSync(out));
  await dismissToasts();

  await click('[data-testid="hoop-button"]');
  await until('the hoop dialog', () => present('[data-testid="hoop-apply"]'));
  await click('.hoop-list label:first-child input');
  const chosen = await text('.hoop-list label:first-child');
  await shot('hoop-dialog');
  await click('[data-testid="hoop-apply"]');
  await until('the new hoop on the button', async () => (await text('[data-testid="hoop-button"]'))?.includes(chosen.split(' (')[0]));
});

test('the shortcuts and about dialogs open from the keyboard and the menu', async () => {
  await click('[data-testid="tool-rail"] [data-help="select"]');
  await keys('?');
  await until('the shortcuts', async () => (await text('.modal-title')) === 'Keyboard shortcuts');
  await shot('shortcuts');
  await keys('\uE00C');
  await until('the shortcuts closed', async () => !(await present('.modal-backdrop')));

  await menu('file', 'about');
  await until('the about dialog', () => present('.about-doc'));
  await click('.about-tabs button:last-child');
  await until('the open-source notices', async () => /svelte/.test(await text('.about-doc')));
  await shot('about');
  await click('.modal-close');
  await until('the about dialog closed', async () => !(await present('.modal-backdrop')));
});

test('the settings add a hoop by its typed size and switch the language', async () => {
  await menu('file', 'settings');
  await until('the settings', () => present('.settings-dialog'));
  await click('.settings-tabs [data-tab="hoops"]');
  const rows = await page(() => document.querySelectorAll('[data-testid="hoop-row"]').length);
  const type = async (selector, value) => {
    const el = Object.values(await session.client.findElement('css selector', selector))[0];
    await session.client.elementClear(el);
    await session.client.elementSendKeys(el, value);
  };
  await type('[data-testid="hoop-add-name"]', 'Quilt');
  await type('[data-testid="hoop-add-width"] input', '200.4\uE007');
  await type('[data-testid="hoop-add-height"] input', '199.6\uE007');
  await click('[data-testid="hoop-add"]');
  await until('the new hoop', async () => (await page(() => document.querySelectorAll('[data-testid="hoop-row"]').length)) === rows + 1);
  assert.equal(await page(() => [...document.querySelectorAll('.hoop-name')].at(-1).textContent), '200 × 200 mm (Quilt)');
  await shot('settings-hoops');

  await click('.settings-tabs [data-tab="general"]');
  await page(() => {
    const select = document.querySelector('[data-testid="settings-language"]');
    select.value = 'de';
    select.dispatchEvent(new Event('change', { bubbles: true }));
  });
  await until('the German toolbar', async () => (await text('[data-testid="menu-file"]'))?.startsWith('Datei'));
  await shot('settings-german');
  await page(() => {
    const select = document.querySelector('[data-testid="settings-language"]');
    select.value = 'en';
    select.dispatchEvent(new Event('change', { bubbles: true }));
  });
  await click('.settings-dialog .modal-footer .btn-primary');
  await until('the settings closed', async () => !(await present('.modal-backdrop')));
});

test('the direction test pattern opens in a new tab and sews', async () => {
  await dismissToasts();
  await menu('file', 'testDonut');
  await toast(/test pattern created/);
  await until('its stitches', async () => (await page(() => tessalineCanvas.layer()))?.setCount > 0, 60000);
  await shot('test-pattern');
});

test('the rail joins two selected shapes into one', async () => {
  await dismissToasts();
  await loadDesign(design('Union', 40));
  await page(() => tessalineCanvas.select(['a', 'b']));
  await click('[data-testid="tool-rail"] [data-help="bool-union"]');
  await toast(/Union applied/);
  await shot('rail-union');
  await dismissToasts();
});

test('the icon help labels the tools of the rail and closes on a press outside', async () => {
  await dismissToasts();
  await click('[data-testid="icon-help-toggle"]');
  await until('the labels', async () => (await page(() => document.querySelectorAll('.iconhelp-label').length)) >= 8);
  const labelled = await page(() => [...document.querySelectorAll('.iconhelp-label strong')].map((e) => e.textContent));
  assert.deepEqual(labelled.slice(0, 6), ['Select', 'Edit nodes', 'Pen', 'Freehand', 'Line', 'Shapes'], 'every rail tool is labelled');
  await shot('icon-help');
  await click('.iconhelp-bar .btn:nth-of-type(2)');
  await until('the shape page', async () => (await text('.iconhelp-bar span')) === 'Shape');
  // A press anywhere outside its bar closes it.
  await click('.toolbar-title');
  await until('the icon help closed', async () => !(await present('[data-testid="icon-help"]')));
});

test('the Files dialog, offered on tablets, opens through the dialog host', async () => {
  await page(() => tessalineFrame.openDialog('files'));
  await until('the file list', async () => /No saved projects|files/.test((await text('.modal-body')) ?? ''));
  await shot('files');
  await keys('\uE00C');
  await until('the Files dialog closed', async () => !(await present('.modal-backdrop')));
});

test('the Edit menu lists the canvas selection actions, and Delete and the calculation pause sit in the toolbar', async () => {
  await dismissToasts();
  await loadDesign(design('Edit', 40));
  await page(() => tessalineCanvas.select(['a']));
  await click('[data-testid="menu-edit"]');
  await until('the selection actions', () => present('.toolbar-menu-popup [data-key="Copy style"]'));
  const labels = await page(() => [...document.querySelectorAll('.toolbar-menu-popup [role="menuitem"]')].map((b) => b.textContent.trim()));
  for (const label of ['Rename', 'Duplicate', 'Select same colour', 'Split into parts', 'Delete']) assert.ok(labels.includes(label), `${label} in ${labels}`);
  await shot('edit-menu');
  await click('.toolbar-menu-popup [data-key="Duplicate"]');
  await until('the copy', async () => (await page(() => tessalineCanvas.design().objects.length)) === 3);
  await click('[data-testid="toolbar-delete"]');
  await until('the copy deleted', async () => (await page(() => tessalineCanvas.design().objects.length)) === 2);
  await click('[data-testid="toolbar-cancel"]');
  await until('nothing selected', async () => (await page(() => tessalineCanvas.design().selection.length)) === 0);

  // The pause switch shows once the settings offer it.
  await menu('file', 'settings');
  await click('[data-testid="settings-show-calc-pause"]');
  await click('.settings-dialog .modal-footer .btn-primary');
  await until('the settings closed', async () => !(await present('.modal-backdrop')));
  await until('the switch offered', () => present('[data-testid="toolbar-calc-pause"]'));
  // It sits between the toolbar's two flexible spaces, and the status bar carries none.
  const place = await page(() => {
    const button = document.querySelector('[data-testid="toolbar-calc-pause"]');
    return {
      between: [button?.previousElementSibling, button?.nextElementSibling].map((e) => !!e?.classList.contains('toolbar-space')),
      inStatusBar: !!document.querySelector('[data-testid="statusbar"] .calc-pause'),
    };
  });
  assert.deepEqual(place, { between: [true, true], inStatusBar: false });
  await click('[data-testid="toolbar-calc-pause"]');
  await until('calculation paused', async () => (await text('[data-testid="toolbar-calc-pause"]')) === 'Resume');
  await shot('calc-paused');
  await click('[data-testid="toolbar-calc-pause"]');
  await until('calculation running', async () => (await text('[data-testid="toolbar-calc-pause"]')) === 'Pause');
});

test('the settings edit the general switches, the default palette, the stitch defaults and show the account page', async () => {
  await menu('file', 'settings');
  await until('the settings', () => present('.settings-dialog'));
  const stored = () => page(() => JSON.parse(localStorage.getItem('loomquill.settings.v1') ?? '{}'));
  const roles = await page(() =>
    ['settings-hold-context-menu', 'settings-show-calc-pause'].map((id) => document.querySelector(`[data-testid="${id}"] input`)?.getAttribute('role')),
  );
  assert.deepEqual(roles, ['switch', 'switch']);
  await click('[data-testid="settings-hold-context-menu"]');
  await until('the hold menu on', async () => (await stored()).holdContextMenu === true);
  // The smoothing field keeps what is typed to 0 to 10.
  const smoothing = Object.values(await session.client.findElement('css selector', '[data-testid="settings-freehand-smoothing"] input'))[0];
  await session.client.elementClear(smoothing);
  await session.client.elementSendKeys(smoothing, '15\uE007');
  await until('the smoothing at its top', async () => (await stored()).freehandSmoothing === 10);
  await shot('settings-general');
  await click('[data-testid="settings-hold-context-menu"]');
  await until('the hold menu off', async () => (await stored()).holdContextMenu === false);
  await click('.settings-tabs [data-tab="colors"]');
  await until('the default palette', () => present('.settings-dialog [data-testid="settings-palette-reset"]'));
  await shot('settings-colors');

  await click('.settings-tabs [data-tab="stitch"]');
  await until('the stitch defaults', () => present('[data-testid="defaults-fill-spacingMm"]'));
  const field = Object.values(await session.client.findElement('css selector', '[data-testid="defaults-fill-spacingMm"] input'))[0];
  await session.client.elementClear(field);
  await session.client.elementSendKeys(field, '0.18\uE007');
  await until('the new fill spacing', async () => (await page(() => JSON.parse(localStorage.getItem('loomquill.settings.v1')).fill.spacingMm)) === 0.18);
  assert.ok(await present('[data-testid="defaults-fill-spacingMm"].numfield-warning'), 'the dense-spacing warning');
  await shot('settings-stitch');

  await dismissToasts();
  await click('.settings-tabs [data-tab="account"]');
  await until('the account section', () => present('[data-testid="account-section"]'));
  await click('.settings-dialog .modal-footer .btn-primary');
  await until('the settings closed', async () => !(await present('.modal-backdrop')));
  await dismissToasts();
});

test('Save as asks where to save every time and names the file written', async () => {
  await loadDesign(design('Tulip', 30));
  const first = join(isolated.home, 'Tulip-1.kiv');
  choose(first);
  await menu('file', 'saveAs');
  assert.match(await toast(/Tulip-1\.kiv/), /Saved: Tulip-1\.kiv/);
  await dismissToasts();
  const second = join(isolated.home, 'Tulip-2.kiv');
  choose(second);
  await menu('file', 'saveAs');
  await toast(/Tulip-2\.kiv/);
  assert.ok(existsSync(first) && existsSync(second), 'both copies written');
  await dismissToasts();
});

test('an in-the-hoop design exports its package: one file per frame, named by its part', async () => {
  await dismissToasts();
  const line = readFileSync(join(repo, 'engine/parity/corpus/ith_jobs.jsonl'), 'utf8')
    .split('\n')
    .find((l) => l.includes('"kind":"ith-package"'));
  const { project } = JSON.parse(line).args;
  await loadDesign(project);
  const out = join(isolated.home, 'ith');
  mkdirSync(out);
  choose(out);
  await menu('export', 'dst');
  await toast(/ITH files exported/);
  const files = readdirSync(out)
    .filter((f) => f.endsWith('.dst'))
    .sort();
  assert.ok(files.length >= 1 && files.every((f) => /^In the hoop_ITH\d\d_.+\.dst$/.test(f)), files.join(', '));
  for (const file of files) assert.equal(info(join(out, file)).status, 0, `${file} reads back`);
  await shot('ith-export');
  await dismissToasts();
});

test('a window of 1000 px (its narrowest) leaves the application title out of the toolbar, 1001 px shows it', async () => {
  const titleShown = () => page(() => getComputedStyle(document.querySelector('.toolbar-title')).display !== 'none');
  for (const [width, shown] of [
    [1000, false],
    [1001, true],
  ]) {
    await session.client.setWindowRect(null, null, width, 900);
    await until(`a window ${width} px wide`, async () => (await page(() => innerWidth)) === width);
    assert.equal(await titleShown(), shown, `${width} px`);
    if (!shown) await shot('narrow');
  }
  await session.client.setWindowRect(null, null, 1400, 900);
});

test('closing the window with unsaved work asks first', async () => {
  await loadDesign(design('Unsaved', 30));
  // An edit by the keyboard: select all, then delete.
  await click('[data-testid="tool-rail"] [data-help="select"]');
  await chord(CTRL, 'a');
  await keys('\uE017');
  await until('the edit', async () => !(await page(() => document.querySelector('[aria-label="Undo"]').disabled)));
  // WebDriver answers a leave-page question itself (it always lets the page
  // go), so the page says on its console whether it asked; the application
  // writes that to its output before the window goes.
  await page(() => addEventListener('beforeunload', (e) => console.info(`e2e.leaveAsked=${e.defaultPrevented}`)));
  const closed = spawnSync('/usr/bin/python3', [join(repo, 'tests/e2e/close_window.py'), 'Tessaline'], { env: env(), encoding: 'utf8' });
  assert.equal(closed.status, 0, `no window to close: ${closed.stdout}${closed.stderr}`);
  await until('the window to close', async () => {
    try {
      await session.script('arguments[0]()');
      return false;
    } catch {
      return true;
    }
  });
  const said = await until('the page to say whether it asked', async () => session.output().match(/e2e\.leaveAsked=(\w+)/)?.[1]);
  await session.close().catch(() => {});
  session = await launch({ env: env() });
  await editorReady();
  assert.equal(said, 'true', 'the close button asked the page, which asked to stay');
});

// The window under Xvfb is neither a tablet nor a touch-first screen; these
// aids are shown only there, and their rules are covered by the page's tests.
test('the number pad edits a focused number field', { skip: 'needs a tablet shell: the number pad is shown only on tablets' }, () => {});
test('touch tooltips explain a button held on a touch-first screen', { skip: 'needs a touch-first screen: Xvfb offers a mouse only' }, () => {});
test('Save as on a tablet asks for the name in its own dialog', { skip: 'needs a tablet shell: the desktop has its save dialog' }, () => {});
