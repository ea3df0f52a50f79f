// The sidebar panels, the stitch-file editor's palette and the preview in the
// real window, as a new user walks them: rec-cake3.dst opened from the File
// menu has its colours mapped to catalogue threads in the palette dialog, is
// exported as PES and opened again with those colours; the first of two
// objects is given a machine stop, and the exported DST holds that one stop;
// a pen reorders the object list by a row's grip, and a finger's tap on a
// row's eye hides the row once; the preview is zoomed
// and dragged, and enlarged its statistics and colours
// float over it; turning the canvas view turns the preview's picture; an in-the-hoop object becomes an
// envelope and its fold is moved; every section of its panel is collapsed
// and opened again. File dialogs are answered by the scripted portal.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { isolatedEnvironment, launch, repo, screenshot, startPortal, until } from './harness.mjs';
import { ctrlChord } from './tools-actions.mjs';

const cli = join(repo, 'build/native/engine/cli/tessaline-cli');
const samples = join(repo, 'tests/data/machine-files');

let isolated, portal, session, designs, out;
const chosen = [];
const choose = (path) => portal.answer(chosen.push(path) && chosen);
const env = () => ({ ...isolated.env, GTK_USE_PORTAL: '1' });
const shot = (name) => screenshot(session, `panels-complete-${name}`);
const page = (body, ...args) => session.page(body, ...args);
const present = (selector) => page('(s) => !!document.querySelector(s)', selector);
const count = (selector) => page('(s) => document.querySelectorAll(s).length', selector);
const attr = (selector, name) => page('(s, n) => document.querySelector(s)?.getAttribute(n) ?? null', selector, name);
const inputValue = (selector) => page('(s) => document.querySelector(s)?.value ?? null', selector);
const element = (selector) => session.element(selector);
const click = async (selector) => session.client.elementClick(await element(selector));
async function menu(name, key) {
  await click(`[data-testid="menu-${name}"]`);
  await click(`.toolbar-menu-popup [data-key="${key}"]`);
}
/** Chooses an option of a select as a user does: the select, then the option. */
async function pick(selectCss, value) {
  await click(selectCss);
  await click(`${selectCss} option[value="${value}"]`);
  await until(`${selectCss} showing ${value}`, async () => (await inputValue(selectCss)) === value, 5000);
}
/** Types a value into a number field and commits it with Enter. */
async function typeNumber(testid, value) {
  const input = await element(`[data-testid="${testid}"] input`);
  await session.client.elementClear(input);
  await session.client.elementSendKeys(input, `${value}\uE007`);
}
/** The block rows' colours, as the list draws them. */
const blockColors = () => page(() => [...document.querySelectorAll('.lq-block-row canvas')].map((c) => c.style.borderColor));
const hexToRgb = (hex) => `rgb(${[1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(', ')})`;
const project = () => page(() => tessalineCanvas.project());
/** The preview picture's plum stitches, their bounds and centre, and the needle's red mark, in canvas pixels. */
const picture = () =>
  page(() => {
    const c = document.querySelector('[data-testid="preview-canvas"]');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const near = (i, [r, g, b]) => Math.abs(d[i] - r) + Math.abs(d[i + 1] - g) + Math.abs(d[i + 2] - b) < 40;
    const plum = { x0: Infinity, y0: Infinity, x1: -Infinity, y1: -Infinity };
    const red = { x: 0, y: 0, n: 0 };
    for (let y = 0; y < c.height; y++)
      for (let x = 0; x < c.width; x++) {
        const i = (y * c.width + x) * 4;
        if (near(i, [0x7a, 0x2a, 0x8c]))
          Object.assign(plum, { x0: Math.min(plum.x0, x), y0: Math.min(plum.y0, y), x1: Math.max(plum.x1, x), y1: Math.max(plum.y1, y) });
        else if (near(i, [0xd4, 0x3c, 0x3c])) Object.assign(red, { x: red.x + x, y: red.y + y, n: red.n + 1 });
      }
    return {
      w: plum.x1 - plum.x0,
      h: plum.y1 - plum.y0,
      cx: (plum.x0 + plum.x1) / 2,
      cy: (plum.y0 + plum.y1) / 2,
      needle: { x: red.x / red.n, y: red.y / red.n },
    };
  });

/** The DST's stitch records after its 512-byte header, up to the end record, as [b0, b1, b2]. */
function dstRecords(file) {
  const bytes = readFileSync(file);
  const records = [];
  for (let i = 512; i + 3 <= bytes.length; i += 3) {
    const r = [bytes[i], bytes[i + 1], bytes[i + 2]];
    if (r[2] === 0xf3) break;
    records.push(r);
  }
  return records;
}

const corner = (x, y) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
const square = (x, y, w) => ({ subpaths: [{ closed: true, anchors: [corner(x, y), corner(x + w, y), corner(x + w, y + w), corner(x, y + w)] }] });
const fill = { mode: 'fill', pattern: 'standard', angleDeg: 45, spacingMm: 0.4, maxStitchLenMm: 4, underlay: 'none', pullCompMm: 0 };
const twoBoxes = {
  designName: 'Boxes',
  image: null,
  palette: [{ id: 'plum', hex: '#7a2a8c', name: 'Plum', locked: false }],
  hoop: { name: 'Test', widthMm: 100, heightMm: 100 },
  objects: [
    { id: 'a', name: 'Left box', colorId: 'plum', visible: true, locked: false, params: fill, path: square(-40, -15, 30) },
    { id: 'b', name: 'Right box', colorId: 'plum', visible: true, locked: false, params: fill, path: square(10, -15, 30) },
  ],
};

before(async () => {
  isolated = isolatedEnvironment();
  designs = join(isolated.home, 'designs');
  out = join(isolated.home, 'out');
  mkdirSync(designs);
  mkdirSync(out);
  copyFileSync(join(samples, 'rec-cake3.dst'), join(designs, 'rec-cake3.dst'));
  portal = await startPortal(isolated.home, env());
  session = await launch({ env: env(), termsAccepted: true });
  await until('the editor', () => present('[data-testid="app-frame"]'), 40000);
});

after(async () => {
  await session?.close().catch(() => {});
  await portal?.stop();
  isolated?.remove();
});

test('rec-cake3.dst takes catalogue threads in the palette dialog, and the exported PES opens with them', async () => {
  choose(join(designs, 'rec-cake3.dst'));
  await menu('file', 'open');
  await until('the stitch editor', () => present('[data-testid="stitch-editor"]'), 30000);
  await until('its blocks', async () => (await count('.lq-block-row')) > 1);
  const before = await blockColors();

  await click('[data-testid="stitch-palette-dialog"]');
  await until('the palette dialog', () => present('.stitch-palette-dialog [data-testid="palette-panel-stitch"]'));
  await click('.stitch-palette-dialog [data-testid="palette-suggest"]');
  await until('the nearest catalogue threads', async () => (await count('[data-testid="suggest-choice"]')) > 0, 20000);
  // The first catalogue thread offered for every colour in use.
  const rows = await count('[data-testid="suggest-row"]');
  for (let i = 1; i <= rows; i++) await click(`[data-testid="suggest-row"]:nth-child(${i}) [data-testid="suggest-choice"]`);
  const threads = await page(() =>
    [...document.querySelectorAll('[data-testid="suggest-row"] .choice.chosen')].map((b) => ({
      rgb: b.querySelector('.swatch').style.background,
      name: b.textContent.trim(),
    })),
  );
  assert.equal(threads.length, rows);
  await shot('suggest');
  await click('[data-testid="suggest-apply"]');
  const wanted = new Set(threads.map((x) => x.rgb));
  await until('the blocks in catalogue colours', async () => (await blockColors()).every((c) => wanted.has(c)));
  assert.notDeepEqual(await blockColors(), before);
  await shot('palette-dialog');
  await click('.stitch-palette-dialog .modal-close');
  await until('the dialog closed', async () => !(await present('.stitch-palette-dialog')));

  const pes = join(out, 'cake.pes');
  choose(pes);
  await menu('export', 'st-pes');
  await until('the PES', () => existsSync(pes), 30000);
  const read = spawnSync(cli, ['info', pes], { encoding: 'utf8' });
  assert.equal(read.status, 0, read.stderr);
  assert.match(read.stdout, new RegExp(`^colours: ${before.length}$`, 'm'));
  // Opened again, the file's blocks carry the catalogue colours.
  choose(pes);
  await menu('file', 'open');
  await until('the read-back colours', async () => {
    const colors = await blockColors();
    return colors.length === before.length && colors.every((c) => wanted.has(c));
  });
  await shot('pes-read-back');
});

/** Collapses every section of a panel by its caret and opens it again, each hiding and then showing its content; gives the titles. */
async function collapseEachSection(panelTestid, shotName) {
  const panel = `[data-testid="${panelTestid}"]`;
  const titles = await page('(p) => [...document.querySelectorAll(`${p} .section-toggle`)].map((b) => b.textContent.trim())', panel);
  const shown = () => count(`${panel} *`);
  for (let i = 1; i <= titles.length; i++) {
    const xpath = `(//*[@data-testid="${panelTestid}"]//button[contains(@class, "section-toggle")])[${i}]`;
    const button = async () => Object.values(await session.client.findElement('xpath', xpath))[0];
    const expanded = async () => (await session.client.getElementAttribute(await button(), 'aria-expanded')) === 'true';
    const open = await shown();
    // A press just after a number field commits may be swallowed; press again only while the caret still says open.
    await until(`${titles[i - 1]} collapsed`, async () => ((await expanded()) && (await session.client.elementClick(await button())), (await shown()) < open));
    if (i === titles.length) await shot(shotName);
    await until(
      `${titles[i - 1]} open again`,
      async () => (!(await expanded()) && (await session.client.elementClick(await button())), (await shown()) === open),
    );
  }
  return titles;
}

test('a stop after the first of two boxes is the one stop of the exported DST', async () => {
  await menu('file', 'new');
  await until('the project editor', async () => !(await present('[data-testid="stitch-editor"]')));
  await until('the canvas hook', () => page(() => !!globalThis.tessalineCanvas), 30000);
  await page('(p) => tessalineCanvas.load(p)', twoBoxes);
  await page(() => tessalineCanvas.select(['a']));
  if ((await attr('[data-testid="rail-props"]', 'aria-pressed')) !== 'true') await click('[data-testid="rail-props"]');
  const stopRow = "//div[contains(@class, 'checkbox-field')][span[normalize-space(.)='Stop after this object']]";
  const row = await until('the stop switch', async () => (await session.client.findElements('xpath', stopRow))[0]);
  await session.client.elementClick(Object.values(row)[0]);
  await until('the stop on the left box', async () => (await project()).objects.map((o) => o.stopAfter === true).join() === 'true,false');
  await shot('stop-after');

  const dst = join(out, 'boxes.dst');
  choose(dst);
  await menu('export', 'dst');
  await until('the DST', () => existsSync(dst), 30000);
  await until('the DST written whole', () => readFileSync(dst).includes(Buffer.from([0, 0, 0xf3])));
  const records = dstRecords(dst);
  // One thread: the only colour-change record is the machine stop, between the boxes' stitches.
  const stops = records.flatMap((r, i) => (r[0] === 0 && r[1] === 0 && r[2] === 0xc3 ? [i] : []));
  assert.equal(stops.length, 1, `one stop record in ${records.length}`);
  assert.ok(stops[0] > records.length * 0.3 && stops[0] < records.length * 0.7, `the stop at record ${stops[0]} of ${records.length}`);

  // A fill's sections, its fill-angle lines among them, and the multi-hoop panel's collapse and open again.
  const fillSections = await collapseEachSection('properties-panel', 'fill-sections-collapsed');
  assert.ok(
    fillSections.some((title) => title.includes('Direction lines')),
    `sections: ${fillSections}`,
  );
  await click('[data-testid="rail-rehoop"]');
  await until('the multi-hoop panel', () => present('[data-testid="multihoop-panel"]'));
  assert.equal((await collapseEachSection('multihoop-panel', 'multihoop-collapsed')).length, 1);
  await click('[data-testid="rail-props"]');
});

test("a pen reorders the object list by a row's grip", async () => {
  await click('[data-testid="rail-objects"]');
  await until('the rows', async () => (await count('[data-testid="obj-row"]')) === 2);
  const order = async () => (await project()).objects.map((o) => o.id).join();
  /** A pen drag from the grip of one row to the upper part of another. */
  async function gripDrag(from, onto) {
    const [a, b] = await page(
      (from, onto) =>
        [`.obj-row[data-object-id="${from}"] [data-testid="obj-grip"]`, `.obj-row[data-object-id="${onto}"]`].map((s) => {
          const r = document.querySelector(s).getBoundingClientRect();
          return { x: r.left + r.width / 2, y: r.top + r.height / 2, top: r.top };
        }),
      from,
      onto,
    );
    const dy = Math.round(b.top + 4 - a.y);
    await session.client.performActions([
      {
        type: 'pointer',
        id: 'pen',
        parameters: { pointerType: 'pen' },
        actions: [
          { type: 'pointerMove', duration: 0, x: Math.round(a.x), y: Math.round(a.y) },
          { type: 'pointerDown', button: 0 },
          ...Array.from({ length: 8 }, (_, i) => ({ type: 'pointerMove', duration: 30, x: Math.round(a.x), y: Math.round(a.y + (dy * (i + 1)) / 8) })),
          { type: 'pointerUp', button: 0 },
        ],
      },
    ]);
    await session.client.releaseActions();
  }
  assert.equal(await order(), 'a,b');
  await gripDrag('b', 'a');
  await until('the right box first', async () => (await order()) === 'b,a');
  await shot('grip-reordered');
  await gripDrag('a', 'b');
  await until('the left box first again', async () => (await order()) === 'a,b');

  /** A finger's tap on row `id`'s eye, sliding `dx` px before it lifts. */
  async function tapEye(id, dx) {
    const at = await page((s) => {
      const r = document.querySelector(s).getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
    }, `.obj-row[data-object-id="${id}"] [data-testid="obj-visible"]`);
    await session.client.performActions([
      {
        type: 'pointer',
        id: 'finger',
        parameters: { pointerType: 'touch' },
        actions: [
          { type: 'pointerMove', duration: 0, x: at.x, y: at.y },
          { type: 'pointerDown', button: 0 },
          { type: 'pointerMove', duration: 40, x: at.x + dx, y: at.y },
          { type: 'pointerUp', button: 0 },
        ],
      },
    ]);
    await session.client.releaseActions();
  }
  const visible = async (id) => (await project()).objects.find((o) => o.id === id).visible;
  await tapEye('b', 0);
  await until('the right box hidden by one tap', async () => (await visible('b')) === false);
  await new Promise((r) => setTimeout(r, 600));
  assert.equal(await visible('b'), false, 'the tap acted once');
  await tapEye('b', 30);
  await new Promise((r) => setTimeout(r, 600));
  assert.equal(await visible('b'), false, 'a finger that slid 30 px does not act');
  await tapEye('b', 0);
  await until('the right box shown again', async () => (await visible('b')) === true);
});

test('the preview zooms and drags', async () => {
  await click('[data-testid="rail-preview"]');
  await until('the preview plan', () => present('[data-testid="preview-panel"] [data-testid="player-counter"]'), 30000);
  // The statistics under the picture settle its size before it is dragged.
  await until('the statistics', () => present('[data-testid="preview-panel"] > .stats'), 30000);
  // The fit button is the drawn "⛶" named "Fit", idle while the picture is fitted.
  assert.equal(await attr('[data-testid="preview-fit"]', 'aria-label'), 'Fit');
  assert.equal(await count('[data-testid="preview-fit"] svg'), 1);
  assert.equal(await attr('[data-testid="preview-fit"]', 'disabled'), '');
  await click('[data-testid="preview-panel"] .zoom button:first-child');
  await click('[data-testid="preview-panel"] .zoom button:first-child');
  await until('zoomed in', async () => (await attr('[data-testid="preview-canvas"]', 'data-view')) === '2.25 0 0');
  assert.equal(await attr('[data-testid="preview-fit"]', 'disabled'), null);
  const canvas = await element('[data-testid="preview-canvas"]');
  await session.client.performActions([
    {
      type: 'pointer',
      id: 'mouse',
      parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', duration: 0, origin: { 'element-6066-11e4-a52e-4f735466cecf': canvas }, x: 0, y: 0 },
        { type: 'pointerDown', button: 0 },
        ...Array.from({ length: 6 }, () => ({ type: 'pointerMove', duration: 30, origin: 'pointer', x: 10, y: 5 })),
        { type: 'pointerUp', button: 0 },
      ],
    },
  ]);
  await session.client.releaseActions();
  await until('dragged by the pointer', async () => (await attr('[data-testid="preview-canvas"]', 'data-view')) === '2.25 60 30');
  await shot('preview-dragged');
  await click('[data-testid="preview-fit"]');
  await until('fitted again', async () => (await attr('[data-testid="preview-canvas"]', 'data-view')) === '1 0 0');

  // Enlarged, the statistics and the colours float over the picture and collapse to their titles.
  await click('[data-testid="preview-enlarge"]');
  await until('the overlay panels', async () => (await count('.preview-panel.enlarged .overlays .overlay-panel')) === 2);
  assert.equal(await count('.preview-panel.enlarged > .stats'), 0);
  await click('[data-testid="preview-overlay-stats-toggle"]');
  await until('the statistics collapsed', async () => (await count('[data-testid="preview-overlay-stats"] .stats')) === 0);
  assert.equal(await count('[data-testid="preview-overlay-colors"] [data-testid="preview-colors"]'), 1);
  await shot('preview-enlarged');
  await click('[data-testid="preview-overlay-stats-toggle"]');
  await until('the statistics open', async () => (await count('[data-testid="preview-overlay-stats"] .stats')) === 1);
  await click('[data-testid="preview-enlarge"]');
  await until('back in the sidebar', async () => !(await present('.preview-panel.enlarged')));

  // Turning the canvas view a quarter clockwise fits the preview again and turns its picture with the canvas:
  // the two boxes side by side stand one over the other, the right one, where the needle ends, below. Three
  // more turns bring the canvas back.
  const wide = await picture();
  assert.ok(wide.w > 2 * wide.h && wide.needle.x > wide.cx, `the boxes side by side, the needle right: ${JSON.stringify(wide)}`);
  await click('[data-testid="preview-panel"] .zoom button:first-child');
  await until('zoomed in again', async () => (await attr('[data-testid="preview-canvas"]', 'data-view')) === '1.5 0 0');
  for (let turn = 1; turn <= 4; turn++) {
    await click('[data-testid="view-rotate"]');
    if (turn !== 1) continue;
    await until('the preview fitted', async () => (await attr('[data-testid="preview-canvas"]', 'data-view')) === '1 0 0');
    await shot('preview-turned');
    const turned = await picture();
    assert.ok(turned.h > 2 * turned.w && turned.needle.y > turned.cy, `the boxes one over the other, the needle below: ${JSON.stringify(turned)}`);
  }
  const back = await picture();
  assert.ok(back.w > 2 * back.h && back.needle.x > back.cx, `side by side again: ${JSON.stringify(back)}`);
});

test('an in-the-hoop envelope moves its fold, and every section of its panel collapses and opens again', async () => {
  await click('[data-testid="rail-props"]');
  await page(() => tessalineCanvas.select(['b']));
  await until('the properties of the right box', async () => (await inputValue('[data-testid="mode-select"]')) === 'fill');
  await pick('[data-testid="mode-select"]', 'ith');
  await until('the in-the-hoop panel', () => present('[data-testid="ith-panel"]'));
  await pick('[data-testid="ith-kind"]', 'envelope');
  await until('the envelope section', () => present('[data-testid="ith-envelope"]'));
  const fold = async () => (await project()).objects.find((o) => o.id === 'b').params.envelope;
  const before = await fold();
  await typeNumber('ith-fold-position', 30);
  await until('the fold moved', async () => JSON.stringify(await fold()) !== JSON.stringify(before));
  await until('the position shown', async () => Number((await inputValue('[data-testid="ith-fold-position"] input')).replace(',', '.')) === 30);
  await typeNumber('ith-fold-hemMm', 12);
  await until('the hem', async () => (await fold()).hemMm === 12);
  // A 12 mm hem leaves the back pieces of a fold at 30 % no room; 5 mm fits.
  await until('the fold refused', () => present('[data-testid="ith-envelope-failure"]'), 20000);
  assert.match(await page(() => document.querySelector('[data-testid="ith-cut-state"]').textContent), /split at the fold line/);
  await shot('envelope-refused');
  await typeNumber('ith-fold-hemMm', 5);
  await until('the hem of 5 mm', async () => (await fold()).hemMm === 5);
  await until('the fold accepted', async () => !(await present('[data-testid="ith-envelope-failure"]')), 20000);
  // The envelope stitches: the status bar counts them.
  await until(
    'the stitches counted',
    async () => /Stitches: \d/.test(await page(() => document.querySelector('[data-testid="status-stitches"]').textContent)),
    20000,
  );
  await shot('envelope');

  const titles = await collapseEachSection('properties-panel', 'sections-collapsed');
  assert.ok(titles.length >= 4, `sections: ${titles}`);
});

test('a fill pasted into the stitch file as a live block changes its stitches with its pattern', async () => {
  await page(() => tessalineCanvas.select(['a']));
  await page(() => document.activeElement?.blur());
  const chord = (key) => ctrlChord(session, key);
  await chord('c');
  const cakeTab = await session.client.findElement('xpath', "//*[@data-testid='tab'][contains(., 'rec-cake3.dst')]");
  await session.client.elementClick(Object.values(cakeTab)[0]);
  await until('the stitch editor', () => present('[data-testid="stitch-editor"]'));
  await page(() => document.activeElement?.blur());
  await chord('v');
  await until('the live block', async () => (await count('.lq-block-row.is-live')) === 1);
  await until('its pattern menu', () => present('[data-testid="shape-params"] [data-testid="shape-pattern"]'));
  const stitches = () => page(() => Number(document.querySelector('.lq-block-row.is-live .count').textContent.replace(/\D/g, '')));
  const before = await stitches();
  await pick('[data-testid="shape-pattern"]', 'crosshatch');
  await until('the recomputed block', async () => (await stitches()) !== before, 20000);
  assert.equal(await inputValue('[data-testid="shape-pattern"]'), 'crosshatch');
  await shot('live-pattern');
});
