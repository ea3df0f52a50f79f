// Drawings and pictures into the design in the real window, as a new user
// does it: a Tango icon from Import ▸ SVG (its objects on the canvas, the
// result dialog with its English warnings), a DXF written by ezdxf, an SVG
// dropped on the stage, an SVG and a traced picture into a stitch-file tab,
// a photograph traced into regions, a pencil scan traced as redwork with its
// jump lines, a JPEG turned by its EXIF orientation placed upright as
// backdrop, and the outlines exported as SVG and DXF and read back by
// xmllint and ezdxf. File dialogs are answered by the scripted portal.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { isolatedEnvironment, launch, repo, screenshot, startPortal, until } from './harness.mjs';

const data = join(repo, 'tests/data/import');
const python = '/usr/bin/python3';

let isolated, portal, session, files;
const chosen = [];
const choose = (path) => portal.answer(chosen.push(path) && chosen);
const env = () => ({ ...isolated.env, GTK_USE_PORTAL: '1' });
const shot = (name) => screenshot(session, `import-${name}`);
const page = (body, ...args) => session.page(body, ...args);
const present = (selector) => page('(s) => !!document.querySelector(s)', selector);
const text = (selector) => page('(s) => document.querySelector(s)?.textContent?.trim() ?? null', selector);
const click = async (selector) => session.client.elementClick(await session.element(selector));
const design = () => page(() => tessalineCanvas.project());
const toast = () => text('[data-testid="toast"] span');
const dismissToasts = () => page(() => document.querySelectorAll('[data-testid="toast"] button').forEach((b) => b.click()));
async function menu(name, key) {
  await click(`[data-testid="menu-${name}"]`);
  await click(`.toolbar-menu-popup [data-key="${key}"]`);
}
const run = (command, args) => {
  const r = spawnSync(command, args, { encoding: 'utf8' });
  assert.equal(r.status, 0, `${command} ${args.join(' ')}: ${r.stderr}`);
  return r.stdout;
};
/** A new empty design tab, as File ▸ New makes it. */
async function newDesign() {
  await dismissToasts();
  await menu('file', 'new');
  await until('an empty design', async () => (await design()).objects.length === 0);
}

before(async () => {
  isolated = isolatedEnvironment();
  files = join(isolated.home, 'artwork');
  mkdirSync(files);
  for (const f of ['tango-emblem-favorite.svg', 'tango-internet-web-browser.svg', 'colorful-cups.jpg', 'colorful-cups-exif6.jpg', 'pencil-scan.jpg'])
    copyFileSync(join(data, f), join(files, f));
  copyFileSync(join(repo, 'tests/data/machine-files/em-star.dst'), join(files, 'em-star.dst'));
  run('rsvg-convert', ['-w', '480', '-b', 'white', '-o', join(files, 'globe.png'), join(data, 'tango-internet-web-browser.svg')]);
  // A DXF in inches (UTF-8, so the umlaut stands): a circle of radius 1 on a layer "Blüte" and,
  // on one layer above the x axis, a square with a square hole.
  run(python, [
    '-c',
    `import ezdxf, sys
doc = ezdxf.new('R2010'); doc.header['$INSUNITS'] = 1; m = doc.modelspace()
m.add_circle((0, 0), 1, dxfattribs={'layer': 'Blüte'})
m.add_lwpolyline([(2, 0), (4, 0), (4, 2), (2, 2)], close=True, dxfattribs={'layer': 'Frame'})
m.add_lwpolyline([(2.5, 0.5), (3.5, 0.5), (3.5, 1.5), (2.5, 1.5)], close=True, dxfattribs={'layer': 'Frame'})
m.add_hatch()
doc.saveas(sys.argv[1])`,
    join(files, 'plate.dxf'),
  ]);
  portal = await startPortal(isolated.home, env());
  session = await launch({ env: env(), termsAccepted: true });
  await until('the editor', () => present('[data-testid="app-frame"]'), 40000);
});

after(async () => {
  await session?.close().catch(() => {});
  await portal?.stop();
  isolated?.remove();
});

test('Import ▸ SVG puts a Tango icon on the canvas as one group, fitted into the hoop, and the design compiles', async () => {
  choose(join(files, 'tango-emblem-favorite.svg'));
  await menu('import', 'svg');
  await until('the imported objects', async () => (await design()).objects.length > 0, 30000);
  const { objects, hoop } = await design();
  assert.equal(new Set(objects.map((o) => o.groupId)).size, 1, 'one new group');
  assert.ok(
    objects.every((o) => ['fill', 'satin', 'running'].includes(o.params.mode)),
    objects.map((o) => o.params.mode),
  );
  const xs = objects.flatMap((o) => o.path.subpaths.flatMap((s) => s.anchors.map((a) => a.p.x)));
  assert.ok(Math.max(...xs.map(Math.abs)) <= (hoop.widthMm * 0.9) / 2 + 0.01, 'inside 90 % of the hoop');
  // The result dialog or the success notice, in English.
  const said = (await present('[data-testid="import-result-summary"]')) ? await text('[data-testid="import-result-summary"]') : await toast();
  assert.match(said, /^\d+ objects with \d+ new colours imported\.$/);
  await until('the stitches', () => page(() => tessalineCanvas.pixels(0, 0, 4000, 4000)?.covered > 0.001), 30000);
  await shot('svg-icon');
  if (await present('[data-testid="import-result-close"]')) await click('[data-testid="import-result-close"]');
});

test('an SVG with problems shows its warnings in English in the result dialog', async () => {
  await newDesign();
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100"><rect width="50" height="50" fill="none"/><circle cx="100" cy="50" r="40" fill="teal"/><line x1="0" y1="90" x2="200" y2="90" stroke="black" stroke-width="0.2"/></svg>`;
  await page(
    '(svg) => { const dt = new DataTransfer(); dt.items.add(new File([svg], "warned.svg", { type: "image/svg+xml" })); document.querySelector(\'[data-testid="canvas-editor"]\').dispatchEvent(new DragEvent("drop", { dataTransfer: dt, bubbles: true, cancelable: true })); }',
    svg,
  );
  await until('the result dialog', () => present('[data-testid="import-result-warnings"]'), 30000);
  const warnings = await page(() => [...document.querySelectorAll('[data-testid="import-result-warnings"] li')].map((li) => li.textContent));
  assert.deepEqual(warnings, [
    'Size “200” without a unit; 1 unit = 1 mm assumed. Adjust it with “Scale whole design” if needed.',
    'Size “100” without a unit; 1 unit = 1 mm assumed. Adjust it with “Scale whole design” if needed.',
    'Element <rect> has neither fill nor stroke and was skipped',
    '1 line(s) thinner than 0.4 mm taken over as running stitch; satin would not be embroiderable there',
  ]);
  assert.equal((await design()).objects.length, 2, 'the dropped SVG joined the design');
  await shot('svg-warnings');
  await click('[data-testid="import-result-close"]');
});

test('Import ▸ DXF adds the drawing at its size, in inches, with the square hole merged', async () => {
  await newDesign();
  choose(join(files, 'plate.dxf'));
  await menu('import', 'dxf');
  await until('the DXF objects', async () => (await design()).objects.length === 2, 30000);
  const { objects } = await design();
  assert.deepEqual(
    objects.map((o) => [o.name, o.path.subpaths.length]),
    [
      ['Blüte 1', 1],
      ['Frame 2', 2],
    ],
  );
  const ring = objects[0].path.subpaths[0].anchors.map((a) => Math.hypot(a.p.x, a.p.y));
  for (const r of ring) assert.ok(Math.abs(r - 25.4) < 0.01, `radius ${r}`);
  assert.match(await text('[data-testid="import-result-warnings"]'), /HATCH cannot be read/);
  await shot('dxf');
  await click('[data-testid="import-result-close"]');
});

test('the outlines export as SVG that xmllint accepts and DXF that ezdxf reads back', async () => {
  const out = join(isolated.home, 'out');
  mkdirSync(out);
  choose(join(out, 'plate.svg'));
  await menu('export', 'svg');
  // The imported design still has the default name: the name question comes first, and skipping it holds for the run.
  await click('[data-testid="nudge-name"]');
  await click('.modal-footer .btn:not(.btn-primary)');
  await until('the SVG file', () => existsSync(join(out, 'plate.svg')), 20000);
  run('xmllint', ['--noout', join(out, 'plate.svg')]);
  assert.match(readFileSync(join(out, 'plate.svg'), 'utf8'), /fill-rule="evenodd" data-name="Frame 2"/);
  choose(join(out, 'plate.dxf'));
  await menu('export', 'dxf');
  await until('the DXF file', () => existsSync(join(out, 'plate.dxf')), 20000);
  const read = run(python, [
    '-c',
    `import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
print(sum(layer.dxf.name == 'Bluete_1' for layer in doc.layers))
for e in doc.modelspace():
    pts = list(e.get_points('xy'))
    print(e.dxf.layer, len(pts), round(max(p[0] for p in pts), 3), round(min(p[1] for p in pts), 3), round(max(p[1] for p in pts), 3))`,
    join(out, 'plate.dxf'),
  ]);
  const [layerCount, ...rows] = read.trim().split('\n');
  assert.equal(layerCount, '1', 'the layer "Bluete_1" is listed once');
  assert.deepEqual(
    rows.map((r) => r.split(' ')[0]),
    ['Bluete_1', 'Frame_2', 'Frame_2'],
  );
  const [, , ringMaxX] = rows[0].split(' ').map(Number);
  assert.ok(Math.abs(ringMaxX - 25.4) < 0.01, `the round trip keeps the ring within 0.01 mm: ${ringMaxX}`);
  // The design's y points down and the DXF's up: the frame, above the x axis in the file, lies above it again.
  const frameYs = (await design()).objects[1].path.subpaths.flatMap((s) => s.anchors.map((a) => a.p.y));
  const frameRows = rows.slice(1).map((r) => r.split(' ').map(Number));
  const frameMinY = Math.min(...frameRows.map((r) => r[3]));
  const frameMaxY = Math.max(...frameRows.map((r) => r[4]));
  assert.ok(
    Math.abs(frameMinY + Math.max(...frameYs)) < 0.01 && Math.abs(frameMaxY + Math.min(...frameYs)) < 0.01,
    `y negated: ${frameMinY}..${frameMaxY} against the design's ${Math.min(...frameYs)}..${Math.max(...frameYs)}`,
  );
  assert.ok(Math.abs(frameMaxY - 50.8) < 0.01, `the frame's top at 2 in: ${frameMaxY}`);
  assert.match(await toast(), /^Outlines saved: /);
});

test('an SVG and a traced picture imported into a stitch-file tab become live blocks', async () => {
  await dismissToasts();
  choose(join(files, 'em-star.dst'));
  await menu('file', 'open');
  await until('the stitch editor', () => present('[data-testid="stitch-editor"]'), 30000);
  const before = await page(() => document.querySelectorAll('.lq-block-row').length);
  choose(join(files, 'tango-emblem-favorite.svg'));
  await menu('import', 'svg');
  const blocks = () => page(() => document.querySelectorAll('.lq-block-row').length);
  await until('the live blocks', async () => (await blocks()) > before, 30000);
  await shot('stitch-tab');
  if (await present('[data-testid="import-result-close"]')) await click('[data-testid="import-result-close"]');
  const withSvg = await blocks();
  choose(join(files, 'globe.png'));
  await menu('import', 'image');
  await until('the traced picture', () => present('[data-testid="image-traced"]'), 60000);
  await click('[data-testid="image-apply"]');
  await until('the traced live blocks', async () => (await blocks()) > withSvg, 30000);
  await shot('stitch-tab-picture');
  await click('[data-testid="tab"]');
});

test('a photograph traced into colour regions becomes fills in its colours', async () => {
  await newDesign();
  choose(join(files, 'colorful-cups.jpg'));
  await menu('import', 'image');
  await until('the traced picture', () => present('[data-testid="image-traced"]'), 60000);
  assert.equal(await page(() => document.querySelector('[data-testid="image-output"]').value), 'regions', 'a photograph is not line art');
  const swatches = await page(() => document.querySelectorAll('[data-testid="image-colors"] button').length);
  assert.ok(swatches >= 2, `colours: ${swatches}`);
  await shot('regions-dialog');
  await click('[data-testid="image-traced"]');
  await until('the comparison', () => present('[data-testid="image-comparison"]'));
  await shot('regions-comparison');
  await session.client.performActions([
    {
      type: 'key',
      id: 'keys',
      actions: [
        { type: 'keyDown', value: '\uE00C' },
        { type: 'keyUp', value: '\uE00C' },
      ],
    },
  ]);
  await until('the comparison closed', async () => !(await present('[data-testid="image-comparison"]')));
  assert.ok(await present('[data-testid="image-apply"]'), 'Escape closed only the comparison');
  await click('[data-testid="image-apply"]');
  await until('the regions', async () => (await design()).objects.length > 0, 30000);
  const { objects, palette } = await design();
  assert.ok(objects.every((o) => o.params.mode === 'fill' && /^Area \d+$/.test(o.name)));
  assert.ok(palette.some((c) => /^Color \d+$/.test(c.name)));
  await until('the stitches', () => page(() => tessalineCanvas.pixels(0, 0, 4000, 4000)?.covered > 0.001), 30000);
  await shot('regions');
});

test('a pencil scan opens as redwork, shows its route with jump lines and becomes redwork lines', async () => {
  await newDesign();
  choose(join(files, 'pencil-scan.jpg'));
  await menu('import', 'image');
  await until('the traced lines', () => present('[data-testid="image-traced"]'), 60000);
  assert.equal(await page(() => document.querySelector('[data-testid="image-output"]').value), 'redwork', 'a scan is line art');
  await until('the redwork route', async () => /paths/.test((await text('[data-testid="image-redwork-status"]')) ?? ''), 60000);
  // The separate strokes are separate routes, reached by dashed jump lines.
  assert.ok((await page(() => document.querySelectorAll('[data-testid="redwork-jump"]').length)) >= 1, 'jump lines drawn');
  await shot('redwork-dialog');
  await click('[data-testid="image-apply"]');
  await until('the redwork', async () => (await design()).objects.length > 0, 30000);
  const { objects } = await design();
  assert.ok(objects.every((o) => o.params.mode === 'running' && o.params.route === 'redwork' && /^Redwork \d+$/.test(o.name)));
  await shot('redwork');
});

test('a JPEG turned by its EXIF orientation is placed upright as backdrop and makes no objects', async () => {
  await newDesign();
  // Stored 150 × 240 px with orientation 6: it stands 240 × 150 px.
  choose(join(files, 'colorful-cups-exif6.jpg'));
  await menu('import', 'image');
  await until('the analysed picture', () => present('[data-testid="image-traced"]'), 60000);
  await click('[data-testid="image-backdrop"]');
  await until('the backdrop', async () => !!(await design()).image, 20000);
  const { image, objects } = await design();
  assert.equal(objects.length, 0);
  assert.equal(image.opacity, 0.5);
  assert.equal(image.xMm, -image.widthMm / 2);
  assert.ok(Math.abs(image.widthMm / image.heightMm - 1.6) < 0.01, `upright: ${image.widthMm} × ${image.heightMm} mm`);
  await shot('backdrop');
});
