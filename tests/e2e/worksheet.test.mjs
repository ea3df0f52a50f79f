// Worksheets in the real window: a project's worksheet from the Export menu
// and a machine file's from its stitch-file tab, each seen in its dialog,
// printed (to a recording lpr first on the application's PATH) and saved as
// PDF through the scripted portal; the PDFs are read back with qpdf and
// poppler (one A4 JPEG page each) and their first page kept as a picture for
// review.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { isolatedEnvironment, launch, repo, screenshot, startPortal, until } from './harness.mjs';

const samples = join(repo, 'tests/data/machine-files');
const square = (x, y, s) => ({
  subpaths: [{ closed: true, anchors: [[x, y], [x + s, y], [x + s, y + s], [x, y + s]].map(([px, py]) => ({ p: { x: px, y: py }, hIn: null, hOut: null, smooth: false })) }],
});
const fill = { mode: 'fill', angleDeg: 45, spacingMm: 0.4, maxStitchLenMm: 4, pullCompMm: 0.2, underlay: 'none' };
const design = {
  designName: 'Rose', image: null,
  palette: [{ id: 'rose', hex: '#c2185b', name: 'Rose', locked: false }, { id: 'leaf', hex: '#2e7d32', name: 'Leaf', locked: false }],
  hoop: { name: 'Test (100 × 100 mm)', widthMm: 100, heightMm: 100 },
  objects: [
    { id: 'a', name: 'Petal', colorId: 'rose', visible: true, locked: false, params: fill, path: square(-20, -20, 40) },
    { id: 'b', name: 'Leaf', colorId: 'leaf', visible: true, locked: false, params: { ...fill, angleDeg: 135 }, path: square(-10, -10, 20) },
  ],
};

let isolated, portal, session, out;
const chosen = [];
const choose = (path) => portal.answer(chosen.push(path) && chosen);
const env = () => ({ ...isolated.env, GTK_USE_PORTAL: '1', PATH: `${join(isolated.home, 'bin')}:${process.env.PATH}` });
const shot = (name) => screenshot(session, `worksheet-${name}`);
const page = (body, ...args) => session.page(body, ...args);
const present = (selector) => page('(s) => !!document.querySelector(s)', selector);
const text = (selector) => page('(s) => document.querySelector(s)?.innerText?.trim() ?? null', selector);
const click = async (selector) => session.client.elementClick(await session.element(selector));
async function menu(name, key) {
  await click(`[data-testid="menu-${name}"]`);
  await click(`.toolbar-menu-popup [data-key="${key}"]`);
}
const run = (tool, ...args) => spawnSync(tool, args, { encoding: 'utf8' });

/** Checks a saved worksheet as a PDF reader sees it and keeps its first page as a picture. */
function checkPdf(path, name) {
  const check = run('qpdf', '--check', path);
  assert.equal(check.status, 0, check.stdout + check.stderr);
  const pdfInfo = run('pdfinfo', path).stdout;
  assert.match(pdfInfo, /Pages:\s+1\n/);
  assert.match(pdfInfo, /Page size:\s+595\.28 x 841\.89 pts \(A4\)/);
  assert.match(pdfInfo, /PDF version:\s+1\.4/);
  const images = run('pdfimages', '-list', path).stdout.trim().split('\n').slice(2);
  assert.equal(images.length, 1);
  assert.match(images[0], /^\s*1\s+0\s+image\s+1654\s+2339\s+rgb\s+3\s+8\s+jpeg/);
  const picture = join(repo, 'build/e2e/screenshots', `worksheet-${name}-page1`);
  assert.equal(run('pdftoppm', '-r', '60', '-png', '-singlefile', path, picture).status, 0);
}

before(async () => {
  isolated = isolatedEnvironment();
  out = join(isolated.home, 'out');
  mkdirSync(out);
  copyFileSync(join(samples, 'em-star.dst'), join(isolated.home, 'em-star.dst'));
  // The print command keeps what it is given, as a print queue would take it.
  mkdirSync(join(isolated.home, 'bin'));
  writeFileSync(join(isolated.home, 'bin', 'lpr'), `#!/bin/sh\ncp "$1" "${join(out, 'printed.pdf')}"\n`);
  chmodSync(join(isolated.home, 'bin', 'lpr'), 0o755);
  portal = await startPortal(isolated.home, env());
  session = await launch({ env: env(), termsAccepted: true });
  await until('the editor', async () => (await present('[data-testid="app-frame"]')) && (await page(() => !!globalThis.tessalineCanvas)), 40000);
});

after(async () => {
  await session?.close().catch(() => {});
  await portal?.stop();
  isolated?.remove();
});

test("a project's worksheet shows its facts and colours, prints, and saves as an A4 PDF", async () => {
  await page('(p) => tessalineCanvas.load(p)', design);
  await menu('export', 'worksheet');
  await until('the sheet', () => present('[data-testid="worksheet-sheet"]'), 60000);
  const sheet = await text('[data-testid="worksheet-sheet"]');
  assert.match(sheet, /^Rose/);
  assert.match(sheet, /Hoop\s+100 × 100 mm \(Test\)/);
  assert.match(sheet, /1\s+Rose\s+#C2185B/);
  assert.match(sheet, /2\s+Leaf\s+#2E7D32/);
  assert.equal(await present('[data-testid="worksheet-sheet"] svg path'), true, 'the design picture');
  await shot('project');

  await click('.modal-footer .btn:not(.primary):nth-of-type(2)');
  await until('the printed PDF', () => existsSync(join(out, 'printed.pdf')), 60000);
  checkPdf(join(out, 'printed.pdf'), 'printed');
  await until('the print to end', async () => !(await page(() => document.querySelector('.modal-footer .btn.primary')?.disabled)));

  const saved = join(out, 'Rose – Worksheet.pdf');
  choose(saved);
  await click('.modal-footer .btn.primary');
  await until('the saved PDF', () => existsSync(saved), 60000);
  await until('the export to end', async () => !(await page(() => document.querySelector('.modal-footer .btn.primary')?.disabled)));
  checkPdf(saved, 'project');
  await click('.modal-footer .btn:not(.primary)');
});

test('a compensated project waits for its corrected plan and notes the compensation on its sheet', async () => {
  const compensation = { enabled: true, modelVersion: 1, strengthPct: 4, rangeMm: 10, maxShiftMm: 1 };
  await page('(p) => tessalineCanvas.load(p)', { ...design, designName: 'Tulip', positionCompensation: compensation });
  await menu('export', 'worksheet');
  await until('the sheet', () => present('[data-testid="worksheet-sheet"]'), 60000);
  assert.match(await text('[data-testid="worksheet-sheet"]'), /Position compensation: strength 4%, range 10 mm, maximum shift 1 mm/);
  await shot('compensated');
  await click('.modal-footer .btn:not(.primary)');
});

test("a machine file's worksheet is saved from its stitch-file tab", async () => {
  choose(join(isolated.home, 'em-star.dst'));
  await menu('file', 'open');
  await until('the stitch editor', () => present('[data-testid="stitch-editor"]'), 30000);
  await menu('export', 'st-worksheet');
  await until('the sheet', () => present('[data-testid="worksheet-sheet"]'), 30000);
  assert.match(await text('[data-testid="worksheet-sheet"] h1'), /^em-star$/);
  await shot('stitch');

  const saved = join(out, 'em-star – Worksheet.pdf');
  choose(saved);
  await click('.modal-footer .btn.primary');
  await until('the saved PDF', () => existsSync(saved), 60000);
  checkPdf(saved, 'stitch');
});
