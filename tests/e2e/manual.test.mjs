// The manual as a user meets it: File ▸ Manual opens it in a window of its
// own, and choosing it again brings that window forward instead of opening
// a second; the manual's page shows a chapter with its screenshots and a
// search opens the section of its result; the manual follows the interface
// language; and where its own window is not to be had, the manual fills the
// main window until Escape.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { isolatedEnvironment, launch, repo, screenshot, until } from './harness.mjs';

let isolated, session, editorUrl;
const shot = (name) => screenshot(session, `manual-${name}`);
const page = (body, ...args) => session.page(body, ...args);
const present = (selector) => page('(s) => !!document.querySelector(s)', selector);
const text = (selector) => page('(s) => document.querySelector(s)?.textContent?.trim() ?? null', selector);
const ESC = '\uE00C';
const keys = (...values) => session.keys(...values);
const click = (selector) => session.click(selector);
async function openManualFromMenu() {
  await click('[data-testid="menu-file"]');
  await click('.toolbar-menu-popup [data-key="help"]');
}
/** The top-level X windows of the application's display titled `title`. */
function windowsTitled(title) {
  const tree = execFileSync('xwininfo', ['-root', '-tree'], {
    env: isolated.env,
    encoding: 'utf8',
  });
  return tree.split('\n').filter((line) => line.includes(`"${title}"`)).length;
}

/** The web page processes running on the application's display. */
function pagesOfThisDisplay() {
  return readdirSync('/proc')
    .filter((pid) => /^\d+$/.test(pid))
    .filter((pid) => {
      try {
        return (
          readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces') &&
          readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`DISPLAY=${isolated.env.DISPLAY}`)
        );
      } catch {
        return false; // ended while being read
      }
    })
    .map(Number);
}

/** Gives the X input focus to the window titled `title`, or answers the title of the window that has it. */
const x = (script, ...args) => execFileSync('/usr/bin/python3', [join(repo, 'tests/e2e', script), ...args], { env: isolated.env, encoding: 'utf8' }).trim();
const giveFocus = (title) => x('window_focus.py', 'give', title);
const focusHolder = () => x('window_focus.py', 'holder');

before(async () => {
  isolated = isolatedEnvironment();
  session = await launch({ env: isolated.env, termsAccepted: true });
  await page(() => localStorage.setItem('loomquill.locale', 'de'));
  await session.client.refresh();
  await until('the editor', () => present('[data-testid="app-frame"]'), 40000);
  editorUrl = await session.client.getUrl();
});

after(async () => {
  await session?.close().catch(() => {});
  isolated?.remove();
});

test('File ▸ Manual opens the manual in a window of its own showing a chapter; choosing it again focuses that window', async () => {
  const title = 'Tessaline · Handbuch';
  assert.equal(windowsTitled(title), 0);
  // The manual window's page is not the automation's to read; what it writes to the storage both windows share is.
  // It opens at this place and, once the chapter is laid out and scrolled there, stores the offset it reached (whole pixels).
  const place = JSON.stringify({ chapter: '16-vorschau', top: 200.5 });
  await page((p) => localStorage.setItem('tessaline.help.pos', p), place);
  await openManualFromMenu();
  await until('the manual window', () => windowsTitled(title) === 1);
  const stored = await until('the manual window to show the chapter scrolled', () =>
    page((p) => {
      const now = localStorage.getItem('tessaline.help.pos');
      return now !== p && now;
    }, place),
  );
  assert.equal(JSON.parse(stored).chapter, '16-vorschau');
  assert.ok(Number.isInteger(JSON.parse(stored).top) && JSON.parse(stored).top > 0, stored);
  assert.equal(await present('[data-testid="toast"]'), false, 'no "not available" answer');

  giveFocus('Tessaline');
  assert.equal(focusHolder(), 'Tessaline');
  await openManualFromMenu();
  await until('the manual window to take the focus', () => focusHolder() === title);
  assert.equal(windowsTitled(title), 1, 'the open manual window is focused, not doubled');
  assert.equal(await present('[data-testid="help-view"]'), false, 'the main window keeps the editor');
  x('close_window.py', title);
  // The close button asks the page first, which on a loaded machine can take a while.
  await until('the manual window to close', () => windowsTitled(title) === 0, 60000);
  await page(() => localStorage.removeItem('tessaline.help.pos'));
});

test('a crash of the manual window’s page is logged, and the window still closes', async () => {
  const title = 'Tessaline · Handbuch';
  const before = pagesOfThisDisplay();
  const place = JSON.stringify({ chapter: '16-vorschau', top: 200.5 });
  await page((p) => localStorage.setItem('tessaline.help.pos', p), place);
  await openManualFromMenu();
  await until('the manual window to show its chapter', () => page((p) => localStorage.getItem('tessaline.help.pos') !== p, place));
  const [manualPage] = pagesOfThisDisplay().filter((pid) => !before.includes(pid));
  assert.ok(manualPage, 'the manual window has a page process of its own');
  process.kill(manualPage, 'SIGKILL');
  await until('the crash logged', () => session.output().includes('the page of the help window ended: its process crashed'));
  x('close_window.py', title);
  await until('the manual window to close', () => windowsTitled(title) === 0, 60000);
  assert.equal(await present('[data-testid="app-frame"]'), true, 'the main window goes on');
  await page(() => localStorage.removeItem('tessaline.help.pos'));
});

// The automation drives the main view only: the manual window's own page,
// "index.html?help=1", is loaded there to read the manual as that window shows it.
test('the manual’s page shows a chapter; a search opens the section of the chosen result', async () => {
  await session.client.navigateTo(new URL('index.html?help=1', editorUrl).href);
  await until('a chapter of the manual', () => present('[data-chapter-shown]'), 30000);
  assert.equal(await text('.help-title'), 'Handbuch');
  assert.equal(await text('[data-chapter-shown] h1'), 'Einleitung');
  assert.equal(await present('[data-testid="help-close"]'), false, 'its own window needs no close button');
  await shot('window');

  await session.client.elementSendKeys(await session.element('[data-testid="help-search"]'), 'Zugausgleich');
  await until('the results of the whole word', () => present('[data-result*="--zugausgleich-"]'));
  assert.match(await text('[data-testid="help-count"]'), /^\d+ Treffer$/);
  await shot('search');
  const section = await page(() => document.querySelector('[data-result*="--zugausgleich-"]')?.dataset.result ?? null);
  assert.ok(section, 'the section "Zugausgleich" is among the results');
  await click(`[data-result="${section}"]`);
  await until('the section', () => present(`[id="${section}"]`));
  assert.equal(await page(() => document.querySelector('[data-testid="help-search"]').value), '', 'choosing a result clears the search');
  // The heading ends up at the top of the article, or as near as the chapter's end lets it.
  await until('the heading at the top', () =>
    page((id) => {
      const article = document.querySelector('[data-testid="help-article"]');
      const top = document.getElementById(id).getBoundingClientRect().top - article.getBoundingClientRect().top;
      const atEnd = article.scrollTop > 0 && article.scrollTop + article.clientHeight >= article.scrollHeight - 2;
      return Math.abs(top) < 4 || (atEnd && top >= 0 && top < article.clientHeight);
    }, section),
  );
  await shot('section');

  // A chapter's screenshots are the embedded assets of the interface language.
  await click('[data-chapter="16-vorschau"]');
  await until('the chapter with its screenshots', () => present('[data-chapter-shown="16-vorschau"] figure img'));
  const images = await until('the screenshots loaded', () =>
    page(() => {
      const all = [...document.querySelectorAll('[data-chapter-shown] figure img')];
      all.forEach((img) => (img.loading = 'eager'));
      return all.every((img) => img.complete && img.naturalWidth > 0) && all.map((img) => new URL(img.src).pathname);
    }),
  );
  assert.ok(images.length >= 2, `${images.length} screenshots in the chapter`);
  await until('the screenshots laid out', () =>
    page(() => [...document.querySelectorAll('[data-chapter-shown] figure img')].every((img) => img.getBoundingClientRect().height > 100)),
  );
  for (const path of images) assert.match(path, /\/assets\/[\w-]+\.png$/);
  // Decoded pictures reach the screen a frame or two after their layout.
  await new Promise((r) => setTimeout(r, 1000));
  await shot('screenshots');
});

test('in another interface language the manual is that language’s, at the place last read', async () => {
  await page(() => localStorage.setItem('loomquill.locale', 'en'));
  await session.client.refresh();
  await until('the English manual', async () => (await text('[data-chapter="00-einleitung"]')) === 'Introduction', 30000);
  assert.equal(await text('.help-title'), 'Manual');
  assert.equal(await page(() => document.querySelector('[data-chapter-shown]')?.dataset.chapterShown), '16-vorschau');
  await shot('english');
  await page(() => localStorage.setItem('loomquill.locale', 'de'));
  await session.client.navigateTo(editorUrl);
  await until('the editor', () => present('[data-testid="app-frame"]'), 40000);
});

test('openDialog("help") fills the main window with the manual, and Escape returns to the editor', async () => {
  await page(() => tessalineFrame.openDialog('help'));
  await until('the manual in the window', () => present('[data-testid="help-view"]'), 20000);
  assert.equal(await present('[data-testid="app-frame"]'), false, 'the manual is shown in place of the editor');
  assert.equal(await text('[data-testid="help-close"]'), 'Schließen');
  await shot('embedded');
  await keys(ESC);
  await until('the editor again', () => present('[data-testid="app-frame"]'));
  assert.equal(await present('[data-testid="help-view"]'), false);
  await page(() => tessalineFrame.openDialog('help'));
  await click('[data-testid="help-close"]');
  await until('the editor after Close', () => present('[data-testid="app-frame"]'));
});
