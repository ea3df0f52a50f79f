// Editing a machine file's blocks in the real window, as a new user does it:
// em-star.dst opened from the command line, a block selected in the list and
// scaled and turned with the gizmo's handles over the picture, each undone
// with Ctrl+Z; then two lines copied from a project are pasted into the
// stitch tab as live blocks and merged into redwork from the block menu;
// last, a DST of a fill and a line sewn three times is opened from the File
// menu, its blocks are turned back into a fill and a triple running line
// from the Edit menu and opened as a project.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { isolatedEnvironment, launch, repo, screenshot, startPortal, until } from './harness.mjs';
import { CTRL, SHIFT, toolsDriver } from './tools-actions.mjs';

const samples = join(repo, 'tests/data/machine-files');
const corner = (x, y) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
const running = { mode: 'running', stitchLenMm: 2.5 };
const line = (id, points) => ({
  id,
  name: id,
  colorId: 'plum',
  visible: true,
  locked: false,
  params: running,
  path: { subpaths: [{ closed: false, anchors: points.map(([x, y]) => corner(x, y)) }] },
});
const lines = {
  designName: 'Lines',
  image: null,
  palette: [{ id: 'plum', hex: '#7a2a8c', name: 'Plum', locked: false }],
  hoop: { name: 'Test', widthMm: 100, heightMm: 100 },
  objects: [
    line('Stem', [
      [0, 0],
      [0, 30],
    ]),
    line('Leaf', [
      [0, 15],
      [12, 8],
      [20, 12],
    ]),
  ],
};

/**
 * A plan of two colours (codes: 0 stitch, 3 colour change, 5 end): serpentine
 * rows 0.4 mm apart with 2 mm stitches over a 20 mm square at (10, 10), then
 * a 30 mm line at x = 50 sewn forth, back and forth in 2 mm stitches.
 */
function recognisablePlan() {
  const xy = [];
  const commands = [];
  const push = (x, y, cmd) => (xy.push(x, y), commands.push(cmd));
  for (let row = 0; row <= 50; row++) for (let k = 0; k <= 10; k++) push(10 + (row % 2 ? 20 - 2 * k : 2 * k), 10 + row * 0.4, 0);
  push(30, 30, 3);
  for (const pass of [0, 1, 2]) for (let k = 0; k <= 15; k++) if (pass === 0 || k > 0) push(50, 10 + 2 * (pass === 1 ? 15 - k : k), 0);
  push(50, 40, 5);
  const threadOrder = [
    { id: 't1', hex: '#2a6f97', name: 'Blue' },
    { id: 't2', hex: '#c0392b', name: 'Red' },
  ];
  const stats = {
    stitchCount: commands.length - 2,
    jumpCount: 0,
    trimCount: 0,
    colorChanges: 1,
    stops: 0,
    minX: 10,
    minY: 10,
    maxX: 50,
    maxY: 40,
    threadMm: 0,
    estMinutes: 0,
  };
  return { xy, commands, meta: { threadOrder, stats } };
}

let isolated, session, t, portal, recognisable;
const shot = (name) => screenshot(session, `stitchfiles-editing-${name}`);
const page = (body, ...args) => session.page(body, ...args);
const present = (selector) => page('(s) => !!document.querySelector(s)', selector);
const sizeText = () => page(() => document.querySelector('[data-testid="stitch-stats"] dd:nth-of-type(3)')?.textContent ?? '');
const size = async () =>
  (await sizeText())
    .match(/([\d.,]+)\D+([\d.,]+)/)
    .slice(1)
    .map((v) => Number(v.replace(',', '.')));
const rows = () =>
  page(() => [...document.querySelectorAll('.lq-block-row')].map((r) => ({ id: r.dataset.blockId, name: r.querySelector('.name')?.textContent ?? '' })));
const click = async (selector) => session.client.elementClick(await session.element(selector));

before(async () => {
  isolated = isolatedEnvironment();
  const designs = join(isolated.home, 'designs');
  mkdirSync(designs);
  copyFileSync(join(samples, 'em-star.dst'), join(designs, 'em-star.dst'));
  writeFileSync(join(designs, 'plan.json'), JSON.stringify(recognisablePlan()));
  recognisable = join(designs, 'fill-and-line.dst');
  const cli = join(repo, 'build/native/engine/cli/tessaline-cli');
  const converted = spawnSync(cli, ['convert', join(designs, 'plan.json'), recognisable], { encoding: 'utf8' });
  assert.equal(converted.status, 0, `tessaline-cli convert: ${converted.stderr}`);
  const env = { ...isolated.env, GTK_USE_PORTAL: '1' };
  portal = await startPortal(isolated.home, env);
  session = await launch({ env, args: [join(designs, 'em-star.dst')], termsAccepted: true });
  t = toolsDriver(session, { x: 0, y: 0 });
  await until('the stitch editor', () => present('[data-testid="stitch-editor"]'), 40000);
});

after(async () => {
  await session?.close().catch(() => {});
  await portal?.stop();
  isolated?.remove();
});

test('the gizmo scales a selected block from its corner and turns it with Shift; Ctrl+Z undoes each', async () => {
  const list = await rows();
  await click(`[data-block-id="${list[0].id}"] .name`);
  await until('the gizmo', () => present('[data-gizmo="se"]'), 5000);
  const original = await size();
  await shot('gizmo');

  const se = await t.centreOf('[data-gizmo="se"]');
  await t.gesture([se, { x: se.x + 60, y: se.y + 60 }]);
  await until('the scaled design', async () => (await size())[0] > original[0] + 1, 10000);
  await shot('gizmo-scaled');
  const scaled = await size();

  const rotate = await t.centreOf('[data-gizmo="rotate"]');
  const box = await page(() => {
    const r = document.querySelector('.gizmo-box').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  // A quarter turn about the box's centre, held to 15° steps.
  const reach = Math.hypot(rotate.x - box.x, rotate.y - box.y);
  await t.gesture([rotate, { x: box.x + reach * 0.7, y: box.y - reach * 0.7 }, { x: box.x + reach, y: box.y + 3 }], { keys: [SHIFT] });
  await until('the turned design', async () => (await size()).join() !== scaled.join(), 10000);
  await shot('gizmo-turned');

  await t.press(CTRL, 'z');
  await until('the turn undone', async () => (await size()).join() === scaled.join(), 5000);
  await t.press(CTRL, 'z');
  await until('the scale undone', async () => (await size()).join() === original.join(), 5000);
});

test('lines pasted from a project become live blocks and are merged into redwork from the block menu', async () => {
  const stitchTab = await page(() => document.querySelector('[data-tab-kind="stitch"][aria-selected="true"]')?.dataset.tabId ?? null);
  assert.ok(stitchTab, 'the stitch tab is active');
  await click('[data-testid="tab-new"]');
  await until('the canvas hook', () => page(() => !!globalThis.tessalineCanvas && !!document.querySelector('[data-testid="canvas-editor"]')), 20000);
  await page((p) => tessalineCanvas.load(p), lines);
  await t.press(CTRL, 'a');
  await t.press(CTRL, 'c');
  await click(`[data-tab-id="${stitchTab}"]`);
  await until('the stitch editor', () => present('[data-testid="stitch-editor"]'), 10000);
  const before = (await rows()).length;
  await t.press(CTRL, 'v');
  await until('the pasted blocks', async () => (await rows()).length === before + 2, 10000);

  const list = await rows();
  await click(`[data-block-id="${list[before].id}"] .name`);
  // Shift and a click on the second row select both.
  await t.gesture([await t.centreOf(`[data-block-id="${list[before + 1].id}"] .name`)], { keys: [SHIFT] });
  await until('two selected rows', async () => (await page(() => document.querySelectorAll('.lq-block-row.is-selected').length)) === 2, 5000);
  const second = await session.element(`[data-block-id="${list[before + 1].id}"] .name`);
  await session.client.performActions([
    {
      type: 'pointer',
      id: 'mouse',
      parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', duration: 0, origin: { 'element-6066-11e4-a52e-4f735466cecf': second }, x: 0, y: 0 },
        { type: 'pointerDown', button: 2 },
        { type: 'pointerUp', button: 2 },
      ],
    },
  ]);
  await session.client.releaseActions();
  await until('the redwork entry', () => present('[data-testid="menu-redwork"]'), 5000);
  await click('[data-testid="menu-redwork"]');
  await until('the redwork preview', () => page(() => !document.querySelector('[data-testid="redwork-apply"]')?.disabled), 20000);
  await shot('redwork-dialog');
  await click('[data-testid="redwork-apply"]');
  await until('one redwork block', async () => (await rows()).length === before + 1, 20000);
  const merged = (await rows())[before];
  assert.match(merged.name, /Redwork/);
  await shot('redwork-made');
});

test('a fill and a line sewn three times are turned back into a fill and a triple running line, then opened as a project', async () => {
  portal.answer([recognisable]);
  await click('[data-testid="menu-file"]');
  await click('.toolbar-menu-popup [data-key="open"]');
  await until('the two blocks of the new tab', async () => (await rows()).length === 2 && (await sizeText()).includes('40'), 20000);
  const list = await rows();
  await click(`[data-block-id="${list[0].id}"] .name`);
  await t.gesture([await t.centreOf(`[data-block-id="${list[1].id}"] .name`)], { keys: [SHIFT] });
  await until('both rows selected', async () => (await page(() => document.querySelectorAll('.lq-block-row.is-selected').length)) === 2, 5000);
  await shot('recognise-raw');

  await click('[data-testid="menu-edit"]');
  await click('.toolbar-menu-popup [data-key="convert"]');
  await until('two live blocks', () => page(() => document.querySelectorAll('.lq-block-row.is-live').length === 2), 10000);
  await until('the shape parameters', () => present('[data-testid="shape-params"]'), 5000);
  // Sewn again as a triple running line, the 30 mm line keeps its three passes of 2 mm stitches.
  const lineStitches = await page(() => Number(document.querySelectorAll('.lq-block-row .count')[1]?.textContent));
  assert.ok(lineStitches >= 40, `a triple line, not ${lineStitches} stitches`);
  await shot('recognise-live');

  await click('[data-testid="menu-edit"]');
  await click('.toolbar-menu-popup [data-key="toProject"]');
  await until(
    'the project editor',
    () => page(() => !!document.querySelector('[data-testid="canvas-editor"]') && tessalineCanvas.design().objects.length === 2),
    20000,
  );
  const { objects } = await page(() => tessalineCanvas.design());
  const [fill, line] = objects;
  // The fill's outline is the square the rows cover; the line is its spine, one pass long.
  assert.equal(fill.name, 'Fill');
  assert.ok(fill.closed);
  for (const [got, want] of [
    [fill.bounds.minX, 10],
    [fill.bounds.minY, 10],
    [fill.bounds.maxX, 30],
    [fill.bounds.maxY, 30],
  ])
    assert.ok(Math.abs(got - want) < 0.6, `fill bounds ${JSON.stringify(fill.bounds)}`);
  assert.equal(line.name, 'Linie');
  assert.ok(!line.closed);
  assert.ok(Math.abs(line.bounds.maxY - line.bounds.minY - 30) < 0.3, `line bounds ${JSON.stringify(line.bounds)}`);
  assert.ok(line.anchors <= 17, `a spine of one pass, not ${line.anchors} anchors`);
  await shot('recognise-project');
});
