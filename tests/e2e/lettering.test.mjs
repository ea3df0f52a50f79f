// Lettering as a new user meets it, in one application run: T opens the text
// dialog, an installed font is picked, "Anna" is inserted, T on the letters
// edits them and a new height rebuilds them, and a copy pasted stays a text;
// installed fonts' names are drawn in their own faces, and a pick whose file
// went bad since the listing leaves the list, named by the skipped notice;
// the starter stitch font letters a drawn circle through the text-path
// panel, and a text too long for it is refused; in "Embroidery fonts" a
// letters ZIP is imported, an unclear letter mapped, the font used, backed
// up past the notice and edited as a family; a font file over
// 32 MiB is refused before it is read. File dialogs are answered by the
// scripted portal.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { deflateRawSync } from 'node:zlib';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { isolatedEnvironment, launch, screenshot, startPortal, until } from './harness.mjs';

let isolated, portal, session, installedFont;
const env = () => ({ ...isolated.env, GTK_USE_PORTAL: '1' });
const shot = (name) => screenshot(session, `lettering-${name}`);
const page = (body, ...args) => session.page(body, ...args);
const present = (selector) => page('(s) => !!document.querySelector(s)', selector);
const text = (selector) => page('(s) => document.querySelector(s)?.textContent?.trim() ?? null', selector);
const ENTER = '\uE007';
const CTRL = '\uE009';
const SHIFT = '\uE008';
const TAB = '\uE004';
/** Shift+Tab as a user presses it (WebKitGTK gives the key event the key "Unidentified" and the code "Tab"). */
const shiftTab = () =>
  session.client.performActions([
    {
      type: 'key',
      id: 'keys',
      actions: [
        { type: 'keyDown', value: SHIFT },
        { type: 'keyDown', value: TAB },
        { type: 'keyUp', value: TAB },
        { type: 'keyUp', value: SHIFT },
      ],
    },
  ]);

/** A letter in the EXP machine format: a satin-like zigzag `w` mm wide and 6 mm high, in 0.1 mm steps. */
function expLetter(w) {
  const bytes = [];
  const step = (dx, dy) => bytes.push(dx & 0xff, dy & 0xff);
  for (let i = 0; i < 6; i++) {
    step(i % 2 ? -w * 10 : w * 10, 10);
  }
  return Buffer.from(bytes);
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (bytes) => {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};

/** A ZIP archive of deflated entries {name: bytes}. */
function zipOf(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const [name, data] of Object.entries(entries)) {
    const packed = deflateRawSync(data);
    const nameBytes = Buffer.from(name);
    const head = Buffer.alloc(30);
    head.writeUInt32LE(0x04034b50, 0);
    head.writeUInt16LE(20, 4);
    head.writeUInt16LE(8, 8);
    head.writeUInt32LE(crc32(data), 14);
    head.writeUInt32LE(packed.length, 18);
    head.writeUInt32LE(data.length, 22);
    head.writeUInt16LE(nameBytes.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(8, 10);
    central.writeUInt32LE(crc32(data), 16);
    central.writeUInt32LE(packed.length, 20);
    central.writeUInt32LE(data.length, 24);
    central.writeUInt16LE(nameBytes.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(head, nameBytes, packed);
    centrals.push(central, nameBytes);
    offset += head.length + nameBytes.length + packed.length;
  }
  const size = centrals.reduce((n, b) => n + b.length, 0);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(centrals.length / 2, 8);
  end.writeUInt16LE(centrals.length / 2, 10);
  end.writeUInt32LE(size, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, ...centrals, end]);
}

/** A circle of radius r about the origin as four smooth anchors. */
function circle(r) {
  const k = 0.5523 * r;
  const a = (x, y, hx, hy) => ({ p: { x, y }, hIn: { x: x - hx, y: y - hy }, hOut: { x: x + hx, y: y + hy }, smooth: true });
  return { subpaths: [{ closed: true, anchors: [a(r, 0, 0, k), a(0, r, -k, 0), a(-r, 0, 0, -k), a(0, -r, k, 0)] }] };
}
const running = { mode: 'running', stitchLenMm: 2.5 };
const ringDesign = {
  designName: 'Ring',
  image: null,
  hoop: { name: 'Test (200 × 200 mm)', widthMm: 200, heightMm: 200 },
  palette: [{ id: 'ink', hex: '#1565c0', name: 'Ink', locked: false }],
  objects: [{ id: 'ring', name: 'Ring', colorId: 'ink', visible: true, locked: false, params: running, path: circle(40) }],
};

/** Waits as `until` does, with a screenshot of the window when the wait fails. */
async function expectSoon(what, probe, ms) {
  try {
    return await until(what, probe, ms);
  } catch (error) {
    await shot(`failed-${what.replace(/\W+/g, '-')}`).catch(() => {});
    throw error;
  }
}
async function click(selector) {
  await session.client.elementClick(await session.element(selector));
}
async function type(selector, value) {
  const element = await session.element(selector);
  await session.client.elementClear(element);
  await session.client.elementSendKeys(element, value);
}
const pressKey = (value) => session.keys(value);
/** The design's letters, as their names give them ("Text „A“"), and the height of their union. */
const letters = () =>
  page(() => {
    const members = tessalineCanvas.design().objects.filter((o) => /^Text „.“$/u.test(o.name));
    const minY = Math.min(...members.map((o) => o.bounds.minY));
    const maxY = Math.max(...members.map((o) => o.bounds.maxY));
    return { characters: members.map((o) => o.name.slice(6, -1)).join(''), height: maxY - minY };
  });

before(async () => {
  isolated = isolatedEnvironment();
  // An installed font of the user's own (fontconfig's folder under XDG_DATA_HOME) whose glyphs write its name "VAH".
  mkdirSync(join(isolated.home, 'data', 'fonts'), { recursive: true });
  installedFont = join(isolated.home, 'data', 'fonts', 'VAH.ttf');
  copyFileSync(new URL('../../web/lettering/fixtures/glyf-vah.ttf', import.meta.url), installedFont);
  portal = await startPortal(isolated.home, env());
  session = await launch({ env: env(), termsAccepted: true });
  await page(() => localStorage.setItem('loomquill.locale', 'en'));
  // An installed font whose load an earlier run did not live through (the crash journal in IndexedDB names it):
  // the dialog hides it until the user retries.
  await page(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('tessa-line-system-font-load', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('journal');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const tx = open.result.transaction('journal', 'readwrite');
          tx.objectStore('journal').put({ name: 'DejaVu Serif', postScriptName: 'DejaVu Serif' }, 'active');
          tx.oncomplete = () => resolve(open.result.close());
          tx.onerror = () => reject(tx.error);
        };
      }),
  );
  await session.client.refresh();
  await until('the editor', async () => (await present('[data-testid="app-frame"]')) && (await page(() => !!globalThis.tessalineCanvas)), 40000);
});

after(async () => {
  await session?.close().catch(() => {});
  await portal?.stop();
  isolated?.remove();
});

test('T, DejaVu Sans, "Anna" inserted; T on it edits, a new height rebuilds the letters', async () => {
  await pressKey('t');
  await until('the text dialog', () => present('[data-testid="text-dialog"]'));
  // The list is complete once the library's stitch fonts (the starter font) show above the installed ones.
  await until('the starter font listed', () => present('[data-stitch-font="Tessaline Block"]'), 30000);
  assert.match((await text('[data-testid="text-fonts-skipped"]')) ?? '', /“DejaVu Serif” was skipped/);
  assert.equal(await present('[data-testid="text-dialog"] [data-font="DejaVu Serif"]'), false);
  await shot('dialog-font-skipped');
  await click('[data-testid="text-retry-fonts"]');
  await expectSoon('DejaVu Serif listed again', () => present('[data-testid="text-dialog"] [data-font="DejaVu Serif"]'));
  assert.equal(await present('[data-testid="text-fonts-skipped"]'), false);

  // The installed fonts' names drawn each in its own face, asked for while their rows are in view.
  await expectSoon('names drawn in their fonts', () => page(() => document.querySelectorAll('[data-testid="text-dialog"] [data-preview]').length >= 3), 60000);
  await page(() => document.querySelector('[data-testid="text-dialog"] [data-font="VAH"]').scrollIntoView({ block: 'center' }));
  await expectSoon('"VAH" drawn in its own glyphs', () => present('[data-font="VAH"] [data-preview="VAH"]'), 60000);
  await shot('dialog-font-previews');
  // Its file damaged since it was listed: the pick fails with no message, the font leaves the list and the notice names it.
  writeFileSync(installedFont, Buffer.alloc(4096, 1));
  await click('[data-testid="text-dialog"] [data-font="VAH"]');
  assert.match((await expectSoon('VAH skipped', () => text('[data-testid="text-fonts-skipped"]'))) ?? '', /“VAH” was skipped/);
  assert.equal(await present('[data-testid="text-dialog"] [data-font="VAH"]'), false);
  assert.equal(await present('[data-testid="text-message"]'), false);
  assert.ok(await page(() => JSON.parse(localStorage.getItem('tessa-line.failed-system-fonts.v1')).some((r) => r.name === 'VAH')), 'VAH marked failed');
  await shot('dialog-failed-pick');

  await page(() => document.querySelector('[data-testid="text-dialog"] [data-font="DejaVu Sans"]').scrollIntoView({ block: 'center' }));
  await click('[data-testid="text-dialog"] [data-font="DejaVu Sans"]');
  await expectSoon('DejaVu Sans chosen', () => present('[data-font="DejaVu Sans"][aria-selected="true"]'));
  // The journal names no font once the loads have ended.
  const journal = await page(
    () =>
      new Promise((resolve) => {
        const open = indexedDB.open('tessa-line-system-font-load', 1);
        open.onsuccess = () => {
          const get = open.result.transaction('journal', 'readonly').objectStore('journal').get('active');
          get.onsuccess = () => resolve(get.result ?? null);
        };
      }),
  );
  assert.equal(journal, null);
  await type('[data-testid="text-input"]', 'Anna');
  await until('the size of the text', () => present('[data-testid="text-size"]'));
  await shot('dialog-anna');
  await click('[data-testid="text-apply"]');
  await until('the dialog closed', async () => !(await present('[data-testid="text-dialog"]')));
  const inserted = await expectSoon('four letters', async () => ((await letters()).characters === 'Anna' ? letters() : null));
  assert.ok(Math.abs(inserted.height - 20) < 0.6, `cap height about 20 mm (${inserted.height})`);
  assert.equal(await page(() => document.querySelector('.sidebar select')?.selectedOptions[0]?.textContent.trim()), 'Fill stitch', 'auto at 20 mm fills');
  await shot('anna-inserted');

  await pressKey('t');
  await until(
    'the edit dialog',
    async () => (await text('.modal-title, [data-testid="text-dialog"]')) !== null && (await present('[data-testid="text-dialog"]')),
  );
  assert.match(await page(() => document.querySelector('.modal, [role="dialog"]')?.textContent ?? ''), /Edit text/);
  assert.equal(await page(() => document.querySelector('[data-testid="text-input"]').value), 'Anna');
  await type('[data-testid="text-dialog"] input[aria-label="Height"]', `30${ENTER}`);
  await click('[data-testid="text-apply"]');
  await until('the dialog closed', async () => !(await present('[data-testid="text-dialog"]')));
  const taller = await expectSoon('taller letters', async () => {
    const now = await letters();
    return now.height > 25 ? now : null;
  });
  assert.equal(taller.characters, 'Anna');
  assert.ok(Math.abs(taller.height - 30) < 0.9, `cap height about 30 mm (${taller.height})`);
  await shot('anna-30mm');
});

test('a copy of the text pasted is a text of its own', async () => {
  await until('the letters selected', async () => (await page(() => tessalineCanvas.design().selection.length)) === 4);
  const generators = () =>
    page(
      () =>
        new Set(
          tessalineCanvas
            .design()
            .objects.filter((o) => /^Text „.“$/u.test(o.name))
            .map((o) => o.id),
        ).size,
    );
  await session.client.performActions([
    {
      type: 'key',
      id: 'keys',
      actions: [
        { type: 'keyDown', value: CTRL },
        { type: 'keyDown', value: 'c' },
        { type: 'keyUp', value: 'c' },
        { type: 'keyDown', value: 'v' },
        { type: 'keyUp', value: 'v' },
        { type: 'keyUp', value: CTRL },
      ],
    },
  ]);
  await expectSoon('eight letters', async () => (await generators()) === 8);
  // T on the pasted letters edits the pasted text alone: it is a text generator of its own.
  await pressKey('t');
  await until('the edit dialog', () => present('[data-testid="text-dialog"]'));
  assert.equal(await page(() => document.querySelector('[data-testid="text-input"]').value), 'Anna');
  await shot('pasted-edit');
  await pressKey('\uE00C');
  await until('the dialog closed', async () => !(await present('[data-testid="text-dialog"]')));

  // Moved 20 mm to the right and changed to the starter stitch font, the pasted text stays where it was put, in its colour.
  const selected = () =>
    page(() => {
      const { objects, selection } = tessalineCanvas.design();
      const chosen = objects.filter((o) => selection.includes(o.id));
      const box = (k) => chosen.map((o) => o.bounds[k]);
      const project = tessalineCanvas.project();
      const genId = project.objects.find((o) => o.id === selection[0])?.genId;
      return {
        x: (Math.min(...box('minX')) + Math.max(...box('maxX'))) / 2,
        y: (Math.min(...box('minY')) + Math.max(...box('maxY'))) / 2,
        color: project.generators?.[genId]?.colorId ?? null,
        names: chosen.map((o) => o.name).join(''),
      };
    });
  const before = await selected();
  for (let i = 0; i < 4; i++) {
    await session.client.performActions([
      {
        type: 'key',
        id: 'keys',
        actions: [
          { type: 'keyDown', value: SHIFT },
          { type: 'keyDown', value: '\uE014' },
          { type: 'keyUp', value: '\uE014' },
          { type: 'keyUp', value: SHIFT },
        ],
      },
    ]);
  }
  const moved = await expectSoon('the text moved 20 mm', async () => {
    const now = await selected();
    return Math.abs(now.x - before.x - 20) < 0.01 ? now : null;
  });
  await pressKey('t');
  await until('the edit dialog', () => present('[data-testid="text-dialog"]'));
  await click('[data-stitch-font="Tessaline Block"]');
  await until('the stitch preview', () => present('[data-testid="text-size"]'));
  await click('[data-testid="text-apply"]');
  await until('the dialog closed', async () => !(await present('[data-testid="text-dialog"]')));
  const stitched = await expectSoon('stitch letters', async () => {
    const now = await selected();
    return now.names === 'Anna' ? now : null;
  });
  assert.ok(Math.abs(stitched.x - moved.x) < 3 && Math.abs(stitched.y - moved.y) < 3, `in place: ${JSON.stringify({ moved, stitched })}`);
  assert.ok(moved.color, 'the text has a colour');
  assert.equal(stitched.color, moved.color);
  await shot('pasted-to-stitch-font');
});

test('the starter stitch font letters a drawn circle through the text-path panel', async () => {
  await page('(p) => tessalineCanvas.load(p)', ringDesign);
  await page(() => tessalineCanvas.select([]));
  await pressKey('t');
  await until('the text dialog', () => present('[data-testid="text-dialog"]'));
  await until('the starter font listed', () => present('[data-stitch-font="Tessaline Block"]'), 30000);
  // Its two sizes, of one name, are told apart by their sizes.
  const rows = await page(() => [...document.querySelectorAll('[data-stitch-font="Tessaline Block"]')].map((b) => b.textContent.trim()));
  assert.deepEqual(rows, ['Tessaline Block · 10 mm', 'Tessaline Block · 25 mm']);
  // The two-colour variant shows its threads and the colour changes it will be sewn with.
  await click('[data-stitch-font="Tessaline Block two-colour"]');
  await type('[data-testid="text-input"]', 'Tessaline');
  assert.match((await expectSoon('the colour changes', () => text('[data-testid="text-color-changes"]'))) ?? '', /\d+ colour changes/);
  await shot('stitch-font-two-colour');
  // Its glyphs in the glyph browser: one found and inserted at the caret; End moves the focus to the last tile, drawn on demand.
  await click('.glyphs-toggle');
  await type('[data-testid="glyph-browser"] input[type="search"]', '&');
  await click('[data-testid="glyph-browser"] [data-glyph-key="&"]');
  await expectSoon('the glyph in the text', async () => (await page(() => document.querySelector('[data-testid="text-input"]').value)) === 'Tessaline&');
  await page(() => {
    const search = document.querySelector('[data-testid="glyph-browser"] input[type="search"]');
    search.value = '';
    search.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await until('every tile back', () => present('[data-testid="glyph-browser"] [data-tile="1"]'));
  await page(() => document.querySelector('[data-testid="glyph-browser"] [data-tile="0"]').focus());
  await pressKey('\uE010');
  const last = await expectSoon('the last tile focused', () =>
    page(() => (Number(document.activeElement?.dataset.tile) > 60 ? document.activeElement.dataset.glyphKey : null)),
  );
  assert.ok(last, 'a glyph key on the last tile');
  // Shift+Tab and Tab step between the tiles instead of leaving them.
  const focusedTile = () => page(() => Number(document.activeElement?.dataset.tile));
  const lastIndex = await focusedTile();
  await shiftTab();
  await expectSoon('Shift+Tab to the tile before', async () => (await focusedTile()) === lastIndex - 1);
  await pressKey(TAB);
  await expectSoon('Tab to the last tile again', async () => (await focusedTile()) === lastIndex);
  await shot('stitch-glyph-browser');
  await type('[data-testid="text-input"]', 'Tessaline');
  await click('[data-stitch-font="Tessaline Block"]');
  await until('the stitch preview', () => present('[data-testid="text-size"]'));
  await shot('stitch-font-dialog');
  await click('[data-testid="text-apply"]');
  await until('the dialog closed', async () => !(await present('[data-testid="text-dialog"]')));
  await expectSoon('nine glyphs', async () => (await page(() => tessalineCanvas.design().objects.filter((o) => o.name.length === 1).length)) === 9);
  await expectSoon('the text-path panel', () => present('[data-testid="text-path-bind"]'));
  await click('[data-testid="text-path-bind"]');
  const at = await page(() => {
    const f = document.querySelector('.lq-canvas-frame').getBoundingClientRect();
    const v = tessalineCanvas.view().viewport;
    return { x: Math.round(f.left + 40 * v.scale + v.tx), y: Math.round(f.top + v.ty) };
  });
  await session.client.performActions([
    {
      type: 'pointer',
      id: 'mouse',
      parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', x: at.x, y: at.y, origin: 'viewport', duration: 0 },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerUp', button: 0 },
      ],
    },
  ]);
  await expectSoon('the text on the circle', async () => (await text('[data-testid="text-path-name"]')) === 'Ring');
  const spread = await page(() => {
    const glyphs = tessalineCanvas.design().objects.filter((o) => o.name.length === 1);
    return Math.max(...glyphs.map((o) => o.bounds.maxY)) - Math.min(...glyphs.map((o) => o.bounds.minY));
  });
  assert.ok(spread > 20, `the letters follow the round (${spread} mm high)`);
  await shot('stitch-text-on-circle');

  // Too long a text for the circle is refused in the dialog, before anything changes.
  await page(() => tessalineCanvas.select([tessalineCanvas.design().objects.find((o) => o.name.length === 1).id]));
  await pressKey('t');
  await until('the edit dialog', () => present('[data-testid="text-dialog"]'));
  await type('[data-testid="text-input"]', 'Tessaline '.repeat(6).trim());
  assert.match((await expectSoon('the path refusal', () => text('[data-testid="text-stitch-error"]'))) ?? '', /does not fit on the path/);
  assert.equal(await page(() => document.querySelector('[data-testid="text-apply"]').disabled), true);
  await shot('stitch-text-too-long');
  await pressKey('\uE00C');
  await until('the dialog closed', async () => !(await present('[data-testid="text-dialog"]')));
});

test('in "Embroidery fonts" a letters ZIP is imported, an unclear letter mapped, the font used and backed up', async () => {
  const pack = join(isolated.home, 'Test-Round-embroidery-font-12.zip');
  writeFileSync(pack, zipOf({ 'Test Round/10 mm/A.exp': expLetter(4), 'Test Round/10 mm/B.exp': expLetter(3), 'Test Round/10 mm/swirl.exp': expLetter(5) }));
  await page('(p) => tessalineCanvas.load(p)', { ...ringDesign, objects: [] });
  await click('[data-testid="rail-fonts"]');
  await until('the library', () => present('[data-testid="fonts-panel"] [data-family="Tessaline Block"]'), 30000);
  await shot('fonts-panel');
  const input = await session.element('[data-testid="fonts-import-file"]');
  await page(() => document.querySelector('[data-testid="fonts-import-file"]').removeAttribute('hidden'));
  await session.client.elementSendKeys(input, pack);
  await expectSoon('the review', () => present('[data-testid="fonts-review"]'));
  await click('[data-testid="fonts-review-apply"]');
  assert.match((await until('the refusal', () => text('[data-testid="fonts-review-message"]'))) ?? '', /Assign a letter/);
  await click('[data-testid="fonts-review"] .tile.unclear');
  await type('[data-testid="fonts-mapping"]', 'C');
  await click('[data-testid="fonts-mapping-apply"]');
  await until('no unclear letter', async () => !(await present('[data-testid="fonts-review"] .tile.unclear')));
  await shot('fonts-review');
  await click('[data-testid="fonts-review-apply"]');
  await expectSoon('the new family', () => present('[data-family="Test Round"]'));

  await pressKey('t');
  await until('the text dialog', () => present('[data-testid="text-dialog"]'));
  await click('[data-stitch-font="Test Round"]');
  await type('[data-testid="text-input"]', 'CAB');
  await until('the stitch preview', () => present('[data-testid="text-size"]'));
  await click('[data-testid="text-apply"]');
  await expectSoon(
    'three glyphs',
    async () =>
      (await page(() =>
        tessalineCanvas
          .design()
          .objects.map((o) => o.name)
          .join(''),
      )) === 'CAB',
  );

  const saved = join(isolated.home, 'Test Round-fonts.zip');
  portal.answer([saved]);
  await click('[data-family="Test Round"] [data-testid="fonts-backup"]');
  await until('the notice', () => present('[data-testid="font-license-go"]'));
  await shot('backup-notice');
  await click('[data-testid="font-license-go"]');
  await expectSoon('the backup', () => existsSync(saved), 20000);
  execFileSync('unzip', ['-tq', saved]);
  await shot('backup-saved');

  // The family edited: renamed, a wider letter gap, one letter's advance.
  await click('[data-family="Test Round"] [data-testid="fonts-edit"]');
  await until('the family review', () => present('[data-testid="fonts-review"]'));
  await type('[data-testid="fonts-review-name"]', `Test Oval${ENTER}`);
  await type('[data-testid="fonts-review"] input[aria-label="Letter gap"]', `2${ENTER}`);
  await click('[data-testid="fonts-review"] .tile[data-glyph="A"]');
  await type('[data-testid="fonts-glyph-metrics"] input[aria-label="Advance"]', `6${ENTER}`);
  await expectSoon('the new advance', () =>
    page(
      () =>
        document.querySelector('.tile.picked[data-glyph="A"]') &&
        document.querySelector('[data-testid="fonts-glyph-metrics"] input[aria-label="Advance"]').value === '6',
    ),
  );
  await shot('family-edit');
  await click('[data-testid="fonts-review-apply"]');
  await expectSoon('the renamed family', () => present('[data-family="Test Oval"]'));
  assert.equal(await present('[data-family="Test Round"]'), false);
});

test('a glyph that cannot be typed is inserted from the glyph browser', async () => {
  await page(() => tessalineCanvas.select([]));
  await pressKey('t');
  await until('the text dialog', () => present('[data-testid="text-dialog"]'));
  await click('[data-testid="text-dialog"] [data-font="DejaVu Sans"]');
  await until('DejaVu Sans chosen', () => present('[data-font="DejaVu Sans"][aria-selected="true"]'));
  await type('[data-testid="text-input"]', 'A');
  await click('.glyphs-toggle');
  await click('[data-testid="glyph-browser"] .tile');
  await expectSoon('the glyph in the text', async () => (await page(() => [...document.querySelector('[data-testid="text-input"]').value].length)) === 2);
  await until('its letters laid out', () => present('[data-testid="text-size"]'));
  await shot('glyph-browser');
  // A glyph without a character of its own gets a private-use character, which the text field shows by an alias face.
  await type('[data-testid="glyph-browser"] input[type="search"]', '5922');
  await click('[data-testid="glyph-browser"] [data-glyph-key="5922"]');
  await expectSoon('the alias face in the text field', () =>
    page(() => document.querySelector('[data-testid="text-input"]').style.fontFamily.includes('lq-glyph-preview-')),
  );
  await shot('glyph-alias-face');
});

test('a font file is loaded; one of 33 MiB is refused before it is read', async () => {
  const input = await session.element('[data-testid="text-font-file"]');
  await page(() => document.querySelector('[data-testid="text-font-file"]').removeAttribute('hidden'));
  await session.client.elementSendKeys(input, fileURLToPath(new URL('../../web/lettering/fixtures/glyf-h.ttf', import.meta.url)));
  await expectSoon('the font file chosen', () => present('[data-font="Fixture Glyf H"][aria-selected="true"]'));
  const big = join(isolated.home, 'Huge.ttf');
  writeFileSync(big, Buffer.alloc(33 * 1024 * 1024, 1));
  await session.client.elementSendKeys(input, big);
  const said = await until('the refusal', () => text('[data-testid="text-message"]'));
  assert.match(said, /too large \(32 MB at most\)/);
  await shot('font-too-large');
  // Shift+Tab from the dialog's first control stays in the dialog: it goes round to the last one.
  await page(() => {
    const dialog = document.querySelector('[role="dialog"]');
    const controls = [
      ...dialog.querySelectorAll(
        'a[href], button:not(:disabled), input:not(:disabled), textarea:not(:disabled), select:not(:disabled), [tabindex]:not([tabindex="-1"])',
      ),
    ].filter((el) => el.getClientRects().length > 0);
    controls[0].focus();
    dialog.dataset.lastControl = String(controls.length - 1);
    controls.forEach((el, i) => (el.dataset.controlIndex = String(i)));
  });
  await shiftTab();
  await expectSoon('Shift+Tab round to the last control of the dialog', () =>
    page(() => document.activeElement?.dataset.controlIndex === document.querySelector('[role="dialog"]').dataset.lastControl),
  );
  await pressKey('\uE00C');
});
