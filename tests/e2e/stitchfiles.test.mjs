// Machine files in the real window: a DST opened from the File menu and a PES
// from the command line land in stitch-file tabs; the player plays, pauses
// and steps to a jump; blocks are split, recoloured, merged, hidden and
// reordered by their grip with a pen; the tab is saved as a stitch document
// and exported as PES and EXP (with INF and BMP), and tessaline-cli reads the
// exports back. File dialogs are answered by the scripted portal.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { isolatedEnvironment, launch, repo, screenshot, startPortal, until } from './harness.mjs';
import { ctrlChord } from './tools-actions.mjs';

const cli = join(repo, 'build/native/engine/cli/tessaline-cli');
const samples = join(repo, 'tests/data/machine-files');

let isolated, portal, session, designs;
const chosen = [];
const choose = (path) => portal.answer(chosen.push(path) && chosen);
const env = () => ({ ...isolated.env, GTK_USE_PORTAL: '1' });
const shot = (name) => screenshot(session, `stitchfiles-${name}`);
const page = (body, ...args) => session.page(body, ...args);
const present = (selector) => page('(s) => !!document.querySelector(s)', selector);
const text = (selector) => page('(s) => document.querySelector(s)?.textContent?.trim() ?? null', selector);
const count = (selector) => page('(s) => document.querySelectorAll(s).length', selector);
const rows = () =>
  page(() =>
    [...document.querySelectorAll('.lq-block-row')].map((r) => ({
      id: r.dataset.blockId,
      hidden: r.classList.contains('is-hidden'),
      color: r.querySelector('canvas').style.borderColor,
    })),
  );

const element = (selector) => session.element(selector);
const click = async (selector) => session.client.elementClick(await element(selector));
async function menu(name, key) {
  await click(`[data-testid="menu-${name}"]`);
  await click(`.toolbar-menu-popup [data-key="${key}"]`);
}
const counter = async () =>
  (await text('[data-testid="player-counter"]'))
    .match(/(\d+) of (\d+)/)
    .slice(1)
    .map(Number);
const info = (file) => spawnSync(cli, ['info', file], { encoding: 'utf8' });

/** A drag on an element's centre by (dx, dy) in steps, with a pen (as a pen user drags a grip) or a mouse. */
async function penDrag(selector, dx, dy, pointerType = 'pen') {
  const origin = await element(selector);
  const steps = Array.from({ length: 8 }, () => ({ type: 'pointerMove', duration: 30, origin: 'pointer', x: Math.round(dx / 8), y: Math.round(dy / 8) }));
  await session.client.performActions([
    {
      type: 'pointer',
      id: pointerType,
      parameters: { pointerType },
      actions: [
        { type: 'pointerMove', duration: 0, origin: { 'element-6066-11e4-a52e-4f735466cecf': origin }, x: 0, y: 0 },
        { type: 'pointerDown', button: 0 },
        ...steps,
        { type: 'pointerUp', button: 0 },
      ],
    },
  ]);
  await session.client.releaseActions();
}

before(async () => {
  isolated = isolatedEnvironment();
  designs = join(isolated.home, 'designs');
  mkdirSync(designs);
  for (const f of ['em-star.dst', 'rec-cake3.pes']) copyFileSync(join(samples, f), join(designs, f));
  portal = await startPortal(isolated.home, env());
  session = await launch({ env: env(), termsAccepted: true });
  await until('the editor', () => present('[data-testid="app-frame"]'), 40000);
  // Svelte's warnings are kept, so a read of a destroyed component's state shows up as a failure.
  await page(() => {
    const warn = console.warn;
    globalThis.svelteWarnings = [];
    console.warn = (...args) => (String(args[0]).includes('svelte') && globalThis.svelteWarnings.push(String(args[0])), warn(...args));
  });
});

after(async () => {
  await session?.close().catch(() => {});
  await portal?.stop();
  isolated?.remove();
});

test('em-star.dst opens from the File menu into a stitch-file tab, plays at 16x and steps to a jump', async () => {
  choose(join(designs, 'em-star.dst'));
  await menu('file', 'open');
  await until('the stitch editor', () => present('[data-testid="stitch-editor"]'), 30000);
  assert.equal(await count('.lq-block-row'), 2, 'one block per colour');
  const [, n] = await counter();
  assert.ok(n > 2500, `the whole plan is shown: ${n}`);
  await shot('opened');

  await click('[data-testid="player-speed-16"]');
  await click('[data-testid="player-play"]');
  await until('the player moves', async () => (await counter())[0] > 50);
  await click('[data-testid="player-play"]');
  const [paused] = await counter();
  await new Promise((r) => setTimeout(r, 300));
  assert.equal((await counter())[0], paused, 'pause holds the position');
  await shot('paused');

  await click('[data-testid="player-next-jump"]');
  await until('the split panel at the jump', () => present('[data-testid="split-panel"]'));
  assert.match(await text('[data-testid="split-readout"]'), /Stitch \d+ of \d+/);
  assert.equal(await count('.lq-block-row.is-selected'), 1, 'the block holding the jump is selected');

  // A band over the whole picture selects both blocks.
  const canvas = await element('[data-testid="stitch-canvas"]');
  const { w, h } = await page(() => {
    const r = document.querySelector('[data-testid="stitch-canvas"]').getBoundingClientRect();
    return { w: r.width, h: r.height };
  });
  await session.client.performActions([
    {
      type: 'pointer',
      id: 'mouse',
      parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', duration: 0, origin: { 'element-6066-11e4-a52e-4f735466cecf': canvas }, x: Math.round(-w / 2 + 3), y: Math.round(-h / 2 + 3) },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerMove', duration: 200, origin: { 'element-6066-11e4-a52e-4f735466cecf': canvas }, x: Math.round(w / 2 - 3), y: Math.round(h / 2 - 3) },
        { type: 'pointerUp', button: 0 },
      ],
    },
  ]);
  await session.client.releaseActions();
  await until('both blocks selected by the band', async () => (await count('.lq-block-row.is-selected')) === 2);
});

/** A mouse press on a tab's name, as a person switches tabs. */
async function pressTab(name) {
  const at = await page(
    '(name) => { const r = [...document.querySelectorAll(\'[data-testid="tab"] .tab-name\')].find((t) => t.textContent.includes(name)).getBoundingClientRect(); return { x: Math.round(r.x + 10), y: Math.round(r.y + r.height / 2) }; }',
    name,
  );
  await session.client.performActions([
    {
      type: 'pointer',
      id: 'mouse',
      parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', origin: 'viewport', duration: 0, ...at },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerUp', button: 0 },
      ],
    },
  ]);
  await session.client.releaseActions();
}

// Runs before any right click: the driver releases the right button as the left one, so later presses would not start.
test('the sidebar and status bar describe the project tab only: a stitch tab leaves them out, going back brings them again', async () => {
  await pressTab('New design');
  await until('the project editor', async () => !(await present('[data-testid="stitch-editor"]')));
  const line = (id, y) => ({
    id,
    name: id,
    colorId: 'rose',
    visible: true,
    locked: false,
    params: { mode: 'running', stitchLenMm: 2.5 },
    path: { subpaths: [{ closed: false, anchors: [-20, 20].map((x) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false })) }] },
  });
  await until('the canvas hook', () => page(() => !!globalThis.tessalineCanvas), 30000);
  await page('(p) => tessalineCanvas.load(p)', {
    designName: 'Lines',
    image: null,
    palette: [{ id: 'rose', hex: '#c2185b', name: 'Rose', locked: false }],
    hoop: { name: 'Test', widthMm: 100, heightMm: 100 },
    objects: [line('a', -10), line('b', 10)],
  });
  await page(() => document.activeElement?.blur());
  await session.client.performActions([
    {
      type: 'key',
      id: 'keys',
      actions: [
        { type: 'keyDown', value: '\uE009' },
        { type: 'keyDown', value: 'a' },
        { type: 'keyUp', value: 'a' },
        { type: 'keyUp', value: '\uE009' },
      ],
    },
  ]);
  // The properties panel is the one a first start opens.
  await until('the properties of both lines', async () => (await text('[data-testid="selection-badge"]')) === '2 objects');
  assert.match(await text('[data-testid="status-design"]'), /2 objects/);
  await shot('sidebar-project');

  await pressTab('em-star');
  await until('the stitch editor', () => present('[data-testid="stitch-editor"]'));
  for (const part of ['sidebar', 'selection-badge', 'statusbar', 'rail-props', 'tool-rail'])
    assert.equal(await present(`[data-testid="${part}"]`), false, `no ${part} on the stitch tab`);
  assert.equal(await count('.panel-float'), 0, 'no floating project panels');
  const edge = await page(() => ({
    editor: Math.round(document.querySelector('[data-testid="stitch-editor"]').getBoundingClientRect().right),
    window: innerWidth,
  }));
  assert.ok(edge.window - edge.editor < 4, `the stitch editor reaches the window's right edge: ${JSON.stringify(edge)}`);
  await shot('sidebar-stitch-tab');

  await pressTab('Lines');
  await until('the properties again', async () => (await text('[data-testid="selection-badge"]')) === '2 objects');
  assert.ok(await present('[data-testid="statusbar"]'));
  assert.ok(await present('[data-testid="tool-rail"]'));
  await pressTab('em-star');
  await until('the stitch editor', () => present('[data-testid="stitch-editor"]'));
});

test('blocks are split, recoloured, merged, hidden and reordered with a pen on the grip', async () => {
  const first = (await rows())[0].id;
  await page(
    '(id) => { const r = document.querySelector(`[data-block-id="${id}"]`); if (!r.querySelector("[data-testid=split-panel]")) r.querySelector("[data-testid=block-expand]").click(); }',
    first,
  );
  await page(() => {
    const slider = document.querySelector('[data-testid="split-slider"]');
    slider.value = String(Math.floor(Number(slider.max) / 2));
    slider.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await click('[data-testid="split-button"]');
  await until('three blocks', async () => (await count('.lq-block-row')) === 3);
  await shot('split');

  // The second part takes the first palette colour: then the merge button offers it.
  let list = await rows();
  await click(`[data-block-id="${list[1].id}"] .name`);
  await click('[data-testid="stitch-palette"] .swatch:nth-of-type(2)');
  await until('the recoloured block', async () => (await rows())[1].color !== list[1].color);
  await until('a merge offer', () => present('[data-testid="merge-same-color"]'));
  const blocksBefore = await count('.lq-block-row');
  await click('[data-testid="merge-same-color"]');
  await until('the merge', async () => (await count('.lq-block-row')) < blocksBefore);
  await shot('merged');

  list = await rows();
  await click(`[data-block-id="${list[0].id}"] [data-testid="block-visibility"]`);
  await until('the hidden block', async () => (await rows())[0].hidden);
  const [, shownStitches] = await counter();

  // The first row's grip dragged below the last row.
  list = await rows();
  const height = await page('(id) => document.querySelector(`[data-block-id="${id}"]`).getBoundingClientRect().height', list[0].id);
  await penDrag(`[data-block-id="${list[0].id}"] [data-testid="block-grip"]`, 0, Math.round(height * list.length));
  await until('the reorder', async () => (await rows()).at(-1).id === list[0].id);
  assert.ok(shownStitches > 0);
  await shot('reordered');
  // A mouse drags the whole row by its name, back above the first row, without selecting it.
  const selectedBefore = await page(() => [...document.querySelectorAll('.lq-block-row.is-selected')].map((r) => r.dataset.blockId).join());
  await penDrag(`[data-block-id="${list[0].id}"] .name`, 0, -Math.round(height * (list.length - 0.6)), 'mouse');
  await until('the row dragged back by the mouse', async () => (await rows())[0].id === list[0].id);
  assert.equal(await page(() => [...document.querySelectorAll('.lq-block-row.is-selected')].map((r) => r.dataset.blockId).join()), selectedBefore);
  await shot('reordered-by-mouse');

  // The context menu of the selected row resizes it by half again.
  const sizeText = () => page(() => document.querySelector('[data-testid="stitch-stats"] dd:nth-of-type(3)').textContent);
  const before = await sizeText();
  const row = await element(`[data-block-id="${list[1].id}"] .name`);
  await session.client.elementClick(row);
  await session.client.performActions([
    {
      type: 'pointer',
      id: 'mouse',
      parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', duration: 0, origin: { 'element-6066-11e4-a52e-4f735466cecf': row }, x: 0, y: 0 },
        { type: 'pointerDown', button: 2 },
        { type: 'pointerUp', button: 2 },
      ],
    },
  ]);
  await session.client.releaseActions();
  await click('[data-testid="menu-resize"]');
  await page(() => {
    const scale = document.querySelectorAll('[data-testid="resize-dialog"] input[type="number"]')[2];
    scale.value = '150';
    scale.dispatchEvent(new Event('change', { bubbles: true }));
  });
  await shot('resize');
  await click('[data-testid="resize-apply"]');
  await until('the larger design', async () => (await sizeText()) !== before);
});

test('the tab saves as a stitch document and exports PES and EXP that tessaline-cli reads back', async () => {
  const saved = join(designs, 'Garden.tessal');
  choose(saved);
  await menu('file', 'saveAs');
  await until('the saved file', () => existsSync(saved), 30000);
  assert.equal(readFileSync(saved).subarray(0, 7).toString('latin1'), 'RIZODU1', 'a sealed stitch document');

  const out = join(isolated.home, 'out');
  mkdirSync(out);
  choose(join(out, 'Garden.pes'));
  await menu('export', 'st-pes');
  await until('the PES', () => existsSync(join(out, 'Garden.pes')), 30000);
  choose(join(out, 'Garden.exp'));
  await menu('export', 'st-exp');
  await until('the EXP', () => existsSync(join(out, 'Garden.exp')), 30000);
  // The companions are copied into place after their file.
  await until('the INF companion', () => existsSync(join(out, 'Garden.inf')));
  await until('the BMP companion', () => existsSync(join(out, 'Garden.bmp')));
  for (const file of ['Garden.pes', 'Garden.exp']) {
    const read = info(join(out, file));
    assert.equal(read.status, 0, read.stderr);
    assert.match(read.stdout, /^stitches: \d+$/m);
  }
  await shot('exported');
});

test('a new project tab takes the window, and its design plays in the preview panel at 16x', async () => {
  await menu('file', 'new');
  await until('the project editor', async () => !(await present('[data-testid="stitch-editor"]')));
  const corner = (x, y) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
  const square = { subpaths: [{ closed: true, anchors: [corner(-15, -15), corner(15, -15), corner(15, 15), corner(-15, 15)] }] };
  await until('the canvas hook', () => page(() => !!globalThis.tessalineCanvas), 30000);
  await page('(p) => tessalineCanvas.load(p)', {
    designName: 'Square',
    image: null,
    palette: [{ id: 'rose', hex: '#c2185b', name: 'Rose', locked: false }],
    hoop: { name: 'Test', widthMm: 100, heightMm: 100 },
    objects: [
      {
        id: 'a',
        name: 'Square',
        colorId: 'rose',
        visible: true,
        locked: false,
        path: square,
        params: { mode: 'fill', pattern: 'standard', angleDeg: 45, spacingMm: 0.4, maxStitchLenMm: 4, underlay: 'none', pullCompMm: 0 },
      },
    ],
  });
  await click('[data-testid="rail-preview"]');
  await until(
    'the preview plan',
    async () => (await present('[data-testid="preview-panel"] [data-testid="player-counter"]')) && (await counter())[1] > 100,
    30000,
  );
  await click('[data-testid="preview-panel"] [data-testid="player-speed-16"]');
  await click('[data-testid="preview-panel"] [data-testid="player-play"]');
  await until('the player moves', async () => (await counter())[0] > 50);
  await shot('preview-panel');

  // The square copied from the project pastes into the stitch file as an editable block with its parameters.
  await page(() => document.activeElement?.blur());
  const chord = (key) => ctrlChord(session, key);
  await chord('a');
  await chord('c');
  // Opening the file again brings its tab forward.
  choose(join(designs, 'em-star.dst'));
  await menu('file', 'open');
  await until('the stitch editor', () => present('[data-testid="stitch-editor"]'));
  const blocksBefore = await count('.lq-block-row');
  await page(() => document.activeElement?.blur());
  await chord('v');
  await until('the pasted block', async () => (await count('.lq-block-row')) === blocksBefore + 1);
  assert.equal(await count('.lq-block-row.is-live'), 1);
  await until('its parameters', () => present('[data-testid="shape-params"] [data-testid^="shape-"]'));
  await shot('pasted-shape');
});

test('switching between the project and stitch-file editors reads no state of a destroyed component', async () => {
  assert.deepEqual(await page(() => globalThis.svelteWarnings), []);
});

test('rec-cake3.pes opens from the command line into a stitch-file tab', async () => {
  await session.close();
  session = await launch({ env: env(), args: [join(designs, 'rec-cake3.pes')], termsAccepted: true });
  await until('the stitch editor', () => present('[data-testid="stitch-editor"]'), 40000);
  await until('its blocks', async () => (await count('.lq-block-row')) === 19);
  await shot('command-line');
});
