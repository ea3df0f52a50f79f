// Worksheets in the real window: a project's worksheet from the Export menu,
// a multi-hoop design's with its hooping diagram, an in-the-hoop project's
// with its instructions and cutting templates, and a machine file's from its
// stitch-file tab, each seen in its dialog, saved as PDF through the scripted
// portal and printed to a CUPS queue of the test's own; the PDFs are read
// back with qpdf and poppler (A4 pages of one JPEG each) and their first page
// kept as a picture for review.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { isolatedEnvironment, launch, repo, screenshot, startPortal, until } from './harness.mjs';

const samples = join(repo, 'tests/data/machine-files');
const square = (x, y, s) => ({
  subpaths: [
    {
      closed: true,
      anchors: [
        [x, y],
        [x + s, y],
        [x + s, y + s],
        [x, y + s],
      ].map(([px, py]) => ({ p: { x: px, y: py }, hIn: null, hOut: null, smooth: false })),
    },
  ],
});
const fill = { mode: 'fill', angleDeg: 45, spacingMm: 0.4, maxStitchLenMm: 4, pullCompMm: 0.2, underlay: 'none' };
const design = {
  designName: 'Rose',
  image: null,
  palette: [
    { id: 'rose', hex: '#c2185b', name: 'Rose', locked: false },
    { id: 'leaf', hex: '#2e7d32', name: 'Leaf', locked: false },
  ],
  hoop: { name: 'Test (100 × 100 mm)', widthMm: 100, heightMm: 100 },
  objects: [
    { id: 'a', name: 'Petal', colorId: 'rose', visible: true, locked: false, params: fill, path: square(-20, -20, 40) },
    { id: 'b', name: 'Leaf', colorId: 'leaf', visible: true, locked: false, params: { ...fill, angleDeg: 135 }, path: square(-10, -10, 20) },
  ],
};

/**
 * A CUPS scheduler of the test's own: configuration, spool and socket in a
 * folder of its own, one raw queue "worksheets" (the default) whose backend
 * keeps each job as <folder>/printed/<job id> <job title>. The print command the
 * application starts finds it through CUPS_SERVER. {reason} when no
 * scheduler can start here.
 */
async function startPrintQueue() {
  const missing = ['cupsd', 'lpadmin', 'lpr'].filter((tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status !== 0);
  if (missing.length) return { reason: `${missing.join(', ')} not installed (Debian cups-daemon, cups-client, cups-bsd)` };
  // Outside the test's home (mode 0700): CUPS runs its backends as its own user.
  const dir = mkdtempSync(join(tmpdir(), 'tessaline-e2e-cups-'));
  chmodSync(dir, 0o755);
  for (const sub of ['spool', 'cache', 'state', 'log', 'bin/backend']) mkdirSync(join(dir, sub), { recursive: true });
  for (const sub of ['tmp', 'printed']) {
    mkdirSync(join(dir, sub));
    chmodSync(join(dir, sub), 0o777);
  }
  const socket = join(dir, 'cups.sock');
  const lines = (...list) => `${list.join('\n')}\n`;
  writeFileSync(
    join(dir, 'cupsd.conf'),
    lines(
      `Listen ${socket}`,
      'WebInterface No',
      'Browsing No',
      'LogLevel warn',
      '<Location />',
      'Order allow,deny',
      'Allow all',
      '</Location>',
      '<Policy default>',
      '<Limit All>',
      'Order deny,allow',
      '</Limit>',
      '</Policy>',
    ),
  );
  const at = (sub) => join(dir, sub);
  writeFileSync(
    join(dir, 'cups-files.conf'),
    lines(
      `ServerRoot ${dir}`,
      `ServerBin ${at('bin')}`,
      `RequestRoot ${at('spool')}`,
      `CacheDir ${at('cache')}`,
      `StateDir ${at('state')}`,
      `TempDir ${at('tmp')}`,
      `Printcap ${at('printcap')}`,
      `AccessLog ${at('log/access_log')}`,
      `ErrorLog ${at('log/error_log')}`,
      `PageLog ${at('log/page_log')}`,
    ),
  );
  // The scheduler starts its children through the installed helpers.
  for (const sub of ['daemon', 'filter', 'notifier']) if (existsSync(`/usr/lib/cups/${sub}`)) symlinkSync(`/usr/lib/cups/${sub}`, at(`bin/${sub}`));
  const backend = at('bin/backend/keep');
  // Without arguments a backend lists the devices it finds: none.
  writeFileSync(
    backend,
    lines(
      '#!/bin/sh',
      '[ $# -eq 0 ] && exit 0',
      'out="${DEVICE_URI#keep:}/$1 $3"',
      'if [ -n "$6" ]; then cat "$6"; else cat; fi > "$out.part" && mv "$out.part" "$out"',
    ),
  );
  chmodSync(backend, 0o755);
  const scheduler = spawn('cupsd', ['-f', '-c', join(dir, 'cupsd.conf'), '-s', join(dir, 'cups-files.conf')], { stdio: ['ignore', 'ignore', 'pipe'] });
  let errors = '';
  scheduler.stderr.on('data', (chunk) => (errors += chunk));
  process.on('exit', () => scheduler.kill());
  const env = { ...process.env, CUPS_SERVER: socket };
  // The scheduler writes its state as it ends: the folder goes after it.
  const stop = async () => {
    const ended = new Promise((resolve) => (scheduler.exitCode !== null ? resolve() : scheduler.once('exit', resolve)));
    scheduler.kill();
    await ended;
    rmSync(dir, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  };
  const started = Date.now();
  while (!existsSync(socket) && scheduler.exitCode === null && Date.now() - started < 15000) await new Promise((r) => setTimeout(r, 100));
  const admin = (...args) => spawnSync('lpadmin', args, { env, encoding: 'utf8' });
  const added = existsSync(socket) && admin('-p', 'worksheets', '-E', '-v', `keep:${join(dir, 'printed')}`);
  if (!added || added.status !== 0 || admin('-d', 'worksheets').status !== 0) {
    await stop();
    return { reason: `cupsd did not start a queue: ${(errors || added?.stderr || 'no socket').trim()}` };
  }
  return { socket, printed: join(dir, 'printed'), stop };
}

const queue = await startPrintQueue();
/** The worksheets that reached the queue, each checked as a PDF. */
const printed = [];

let isolated, portal, session, out;
const chosen = [];
const choose = (path) => portal.answer(chosen.push(path) && chosen);
const env = () => ({ ...isolated.env, GTK_USE_PORTAL: '1', ...(queue.socket && { CUPS_SERVER: queue.socket }) });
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
/**
 * Prints the open worksheet and checks the job the queue was given, titled
 * with the PDF's name; a no-op without a queue (the last test says so).
 */
async function printThrough(name, pdfName) {
  if (!queue.printed) return;
  const jobs = () =>
    readdirSync(queue.printed)
      .filter((f) => !f.endsWith('.part'))
      .sort((a, b) => parseInt(a) - parseInt(b));
  const before = jobs().length;
  await click('.modal-footer .btn:not(.primary):nth-of-type(2)');
  const job = await until('the printed job', () => jobs()[before], 120000);
  assert.equal(job.replace(/^\d+ /, ''), pdfName);
  checkPdf(join(queue.printed, job), `${name}-printed`, null);
  printed.push(name);
  await exportDone();
}
/** Keeps page `n` of a PDF as a picture for review, at the pages' own 200 dpi. */
const keepPage = (path, n, name) =>
  assert.equal(
    run('pdftoppm', '-r', '200', '-png', '-singlefile', '-f', String(n), '-l', String(n), path, join(repo, 'build/e2e/screenshots', `worksheet-${name}`))
      .status,
    0,
  );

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
  // The pages are pictures: a reader finds no text on them.
  assert.equal(run('pdftotext', path, '-').stdout.trim(), '');
  keepPage(path, 1, `${name}-page1`);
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
  const columns = dark
    .map((n, x) => [n, x])
    .filter(([n]) => n > 300)
    .map(([, x]) => x);
  assert.ok(columns.length >= 2, `long vertical lines at ${columns}`);
  return columns.at(-1) - columns[0];
}

before(async () => {
  isolated = isolatedEnvironment();
  out = join(isolated.home, 'out');
  mkdirSync(out);
  copyFileSync(join(samples, 'em-star.dst'), join(isolated.home, 'em-star.dst'));
  portal = await startPortal(isolated.home, env());
  session = await launch({ env: env(), termsAccepted: true });
  await until('the editor', async () => (await present('[data-testid="app-frame"]')) && (await page(() => !!globalThis.tessalineCanvas)), 40000);
});

after(async () => {
  await session?.close().catch(() => {});
  await portal?.stop();
  isolated?.remove();
  await queue.stop?.();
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

  await printThrough('project', 'Rose – Worksheet.pdf');
  const saved = join(out, 'Rose – Worksheet.pdf');
  await saveThrough('.modal-footer .btn.primary', saved, 'the saved PDF');
  checkPdf(saved, 'project');
  await click('.modal-footer .btn:not(.primary)');
});

test('a compensated project waits for its corrected plan, notes the compensation on its sheet, prints and saves', async () => {
  const compensation = { enabled: true, modelVersion: 1, strengthPct: 4, rangeMm: 10, maxShiftMm: 1 };
  await page('(p) => tessalineCanvas.load(p)', { ...design, designName: 'Tulip', positionCompensation: compensation });
  await menu('export', 'worksheet');
  await until('the sheet', () => present('[data-testid="worksheet-sheet"]'), 60000);
  assert.match(await text('[data-testid="worksheet-sheet"]'), /Position compensation: strength 4%, range 10 mm, maximum shift 1 mm/);
  await shot('compensated');
  await printThrough('compensated', 'Tulip – Worksheet.pdf');
  const saved = join(out, 'Tulip – Worksheet.pdf');
  await saveThrough('.modal-footer .btn.primary', saved, 'the saved PDF');
  checkPdf(saved, 'compensated');
  await click('.modal-footer .btn:not(.primary)');
});

test("a multi-hoop design's worksheet shows where each hooping lies, prints, and saves its diagram in the PDF", async () => {
  // 250 x 150 mm in a 200 x 200 mm hoop: two frames side by side (multi-hoop is on by default).
  const rect = (x, y, w, h) => ({
    subpaths: [
      {
        closed: true,
        anchors: [
          [x, y],
          [x + w, y],
          [x + w, y + h],
          [x, y + h],
        ].map(([px, py]) => ({ p: { x: px, y: py }, hIn: null, hOut: null, smooth: false })),
      },
    ],
  });
  const banner = {
    ...design,
    designName: 'Banner',
    hoop: { name: 'Test', widthMm: 200, heightMm: 200 },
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
  const firsts = await page(() =>
    [...document.querySelectorAll('.scroll [data-testid="worksheet-multihoop"] tbody tr')].map((r) => r.lastElementChild.textContent),
  );
  assert.equal(firsts.length, 2);
  for (const cell of firsts) assert.match(cell, /^[−+][\d.]+ \/ [−+][\d.]+ mm$/);
  await session.page(() => document.querySelector('[data-testid="multihoop-diagram"]').scrollIntoView());
  await shot('multihoop');

  await printThrough('multihoop', 'Banner – Worksheet.pdf');
  const saved = join(out, 'Banner – Worksheet.pdf');
  await saveThrough('.modal-footer .btn.primary', saved, 'the saved PDF');
  const pages = checkPdf(saved, 'multihoop', null);
  assert.ok(pages >= 2, `${pages} pages: the sheet and the hooping diagram`);
  for (let n = 2; n <= pages; n++) keepPage(saved, n, `multihoop-page${n}`);
  await click('.modal-footer .btn:not(.primary)');
});

test("an in-the-hoop project's worksheet lists each file's steps and saves the full worksheet and the cutting templates", async () => {
  const line = readFileSync(join(repo, 'engine/parity/corpus/ith_jobs.jsonl'), 'utf8')
    .split('\n')
    .find((l) => l.includes('"kind":"ith-package"'));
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

test("a machine file's worksheet is printed and saved from its stitch-file tab", async () => {
  choose(join(isolated.home, 'em-star.dst'));
  await menu('file', 'open');
  await until('the stitch editor', () => present('[data-testid="stitch-editor"]'), 30000);
  await menu('export', 'st-worksheet');
  await until('the sheet', () => present('[data-testid="worksheet-sheet"]'), 30000);
  assert.match(await text('[data-testid="worksheet-sheet"] h1'), /^em-star$/);
  await shot('stitch');

  await printThrough('stitch', 'em-star – Worksheet.pdf');
  const saved = join(out, 'em-star – Worksheet.pdf');
  await saveThrough('.modal-footer .btn.primary', saved, 'the saved PDF');
  checkPdf(saved, 'stitch');
});

test('every printed worksheet reached the CUPS queue as its PDF', { skip: queue.reason && `needs a CUPS scheduler: ${queue.reason}` }, () => {
  assert.deepEqual(printed, ['project', 'compensated', 'multihoop', 'stitch']);
});
