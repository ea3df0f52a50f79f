// Worksheets in the real window: a project's worksheet from the Export menu,
// a multi-hoop design's with its hooping diagram, an in-the-hoop project's
// with its instructions and cutting templates, and a machine file's from its
// stitch-file tab, each seen in its dialog, printed (to a recording lpr first
// on the application's PATH) or saved as PDF through the scripted portal; the
// PDFs are read back with qpdf and poppler (A4 pages of one JPEG each) and
// their first page kept as a picture for review.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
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
const exportDone = () => until('the export to end', async () => !(await page(() => document.querySelector('.modal-footer .btn.primary')?.disabled)));
/** Clicks a dialog button whose file dialog the portal answers with `path`, and waits for the file. */
async function saveThrough(button, path, what) {
  choose(path);
  await click(button);
  await until(what, () => existsSync(path), 120000);
  await exportDone();
}
/** Keeps page `n` of a PDF as a picture for review. */
const keepPage = (path, n, name) =>
  assert.equal(run('pdftoppm', '-r', '60', '-png', '-singlefile', '-f', String(n), '-l', String(n), path, join(repo, 'build/e2e/screenshots', `worksheet-${name}`)).status, 0);

/** Checks a saved worksheet as a PDF reader sees it and keeps its first page as a picture; the page count. */
function checkPdf(path, name, pages = 1) {
  const check = run('qpdf', '--check', path);
  assert.equal(check.status, 0, check.stdout + check.stderr);
  const pdfInfo = run('pdfinfo', path).stdout;
  const count = Number(/Pages:\s+(\d+)\n/.exec(pdfInfo)[1]);
  if (pages !== null) assert.equal(count, pages);
  assert.match(pdfInfo, /Page size:\s+595\.28 x 841\.89 pts \(A4\)/);
  assert.match(pdfInfo, /PDF version:\s+1\.4/);
  const images = run('pdfimages', '-list', path).stdout.trim().split('\n').slice(2);
  assert.equal(images.length, count);
  images.forEach((line, k) => assert.match(line, new RegExp(`^\\s*${k + 1}\\s+${k}\\s+image\\s+1654\\s+2339\\s+rgb\\s+3\\s+8\\s+jpeg`)));
  const picture = join(repo, 'build/e2e/screenshots', `worksheet-${name}-page1`);
  assert.equal(run('pdftoppm', '-r', '60', '-png', '-singlefile', path, picture).status, 0);
  return count;
}

/**
 * The distance in pixels between the two longest dark vertical lines of a
 * PDF's first page rendered at 200 dpi: the sides of the control square.
 */
function controlSquarePixels(path) {
  const stem = join(isolated.home, 'control');
  assert.equal(run('pdftoppm', '-r', '200', '-gray', '-singlefile', '-f', '1', '-l', '1', path, stem).status, 0);
  const pgm = readFileSync(`${stem}.pgm`);
  const header = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(pgm.subarray(0, 40).toString('latin1'));
  const [w, h, headerLength] = [Number(header[1]), Number(header[2]), header[0].length];
  const dark = new Array(w).fill(0);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) if (pgm[headerLength + y * w + x] < 128) dark[x]++;
  const columns = dark.map((n, x) => [n, x]).filter(([n]) => n > 300).map(([, x]) => x);
  assert.ok(columns.length >= 2, `long vertical lines at ${columns}`);
  return columns.at(-1) - columns[0];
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
  assert.equal(await present('[data-testid="worksheet-multihoop"]'), false, 'one hoop frame, no hooping section');
  await shot('project');

  await click('.modal-footer .btn:not(.primary):nth-of-type(2)');
  await until('the printed PDF', () => existsSync(join(out, 'printed.pdf')), 60000);
  checkPdf(join(out, 'printed.pdf'), 'printed');
  await exportDone();

  const saved = join(out, 'Rose – Worksheet.pdf');
  await saveThrough('.modal-footer .btn.primary', saved, 'the saved PDF');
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

test("a multi-hoop design's worksheet shows where each hooping lies and saves its diagram in the PDF", async () => {
  // 250 x 150 mm in a 200 x 200 mm hoop: two frames side by side (multi-hoop is on by default).
  const rect = (x, y, w, h) => ({ subpaths: [{ closed: true, anchors: [[x, y], [x + w, y], [x + w, y + h], [x, y + h]].map(([px, py]) => ({ p: { x: px, y: py }, hIn: null, hOut: null, smooth: false })) }] });
  const banner = {
    ...design, designName: 'Banner', hoop: { name: 'Test', widthMm: 200, heightMm: 200 },
    objects: [
      { id: 'left', name: 'Left', colorId: 'rose', visible: true, locked: false, params: fill, path: rect(-125, -75, 110, 150) },
      { id: 'right', name: 'Right', colorId: 'leaf', visible: true, locked: false, params: fill, path: rect(15, -75, 110, 150) },
    ],
  };
  await page('(p) => tessalineCanvas.load(p)', banner);
  await menu('export', 'worksheet');
  await until('the hooping section', () => present('[data-testid="worksheet-multihoop"]'), 120000);
  const section = await text('[data-testid="worksheet-multihoop"]');
  assert.match(section, /Multi-hoop: hooping sequence/);
  assert.match(section, /Hoopings\s+2/);
  assert.equal(await page(() => document.querySelectorAll('.scroll [data-testid="multihoop-diagram"] svg rect').length), 3, 'the fabric and two hoops');
  // Each frame's first stitch, measured from the design centre.
  const firsts = await page(() => [...document.querySelectorAll('.scroll [data-testid="worksheet-multihoop"] tbody tr')].map((r) => r.lastElementChild.textContent));
  assert.equal(firsts.length, 2);
  for (const cell of firsts) assert.match(cell, /^[−+][\d.]+ \/ [−+][\d.]+ mm$/);
  await session.page(() => document.querySelector('[data-testid="multihoop-diagram"]').scrollIntoView());
  await shot('multihoop');

  const saved = join(out, 'Banner – Worksheet.pdf');
  await saveThrough('.modal-footer .btn.primary', saved, 'the saved PDF');
  const pages = checkPdf(saved, 'multihoop', null);
  assert.ok(pages >= 2, `${pages} pages: the sheet and the hooping diagram`);
  for (let n = 2; n <= pages; n++) keepPage(saved, n, `multihoop-page${n}`);
  await click('.modal-footer .btn:not(.primary)');
});

test("an in-the-hoop project's worksheet lists each file's steps and saves the full worksheet and the cutting templates", async () => {
  const line = readFileSync(join(repo, 'engine/parity/corpus/ith_jobs.jsonl'), 'utf8').split('\n').find((l) => l.includes('"kind":"ith-package"'));
  const { project } = JSON.parse(line).args;
  await page('(p) => tessalineCanvas.load(p)', project);
  await menu('export', 'worksheet');
  await until('the instructions', () => present('[data-testid="ith-instructions"]'), 120000);
  const files = await page(() => [...document.querySelectorAll('.modal h2.file')].map((h) => h.textContent.trim()));
  assert.ok(files.length >= 2, files.join(' | '));
  assert.match(files[0], /^File 1: In the hoop_ITH01_.+ · \d+ times$/);
  const steps = await text('[data-testid="ith-instructions"]');
  assert.match(steps, /^Instructions/);
  assert.match(steps, /Front fabric · top · right side/);
  await shot('ith');

  const full = join(out, 'full.pdf');
  await saveThrough('.modal-footer .btn.primary', full, 'the full worksheet');
  const pages = checkPdf(full, 'ith', null);
  assert.ok(pages > files.length, `${pages} pages: every file's sheet and the instructions`);
  keepPage(full, pages, 'ith-instructions');

  const cuts = join(out, 'cuts.pdf');
  await saveThrough('.modal-footer .btn:not(.primary):nth-of-type(2)', cuts, 'the cutting templates');
  assert.ok(checkPdf(cuts, 'ith-cuts', null) >= 2, 'the control square and a piece');
  const side = controlSquarePixels(cuts);
  assert.ok(Math.abs(side - 394) <= 2, `the 50 mm square is ${side} px at 200 dpi`);
  keepPage(cuts, 2, 'ith-cuts-page2');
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
  await saveThrough('.modal-footer .btn.primary', saved, 'the saved PDF');
  checkPdf(saved, 'stitch');
});
