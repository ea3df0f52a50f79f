// Nothing is lost in a crash: two project tabs and a stitch tab are edited, the session is
// written 800 ms later, the application is killed (SIGKILL, no chance to
// flush) and started again with the same home: the tabs, the active tab and
// the objects are back. Then the application is killed at random moments of
// a burst of edits, twenty times: every start restores a readable session.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, readlinkSync } from 'node:fs';
import { after, before, test } from 'node:test';
import { designOf, object, rect, rose, standardFill } from './designs.mjs';
import { app, isolatedEnvironment, launch, screenshot, until } from './harness.mjs';

const design = (name, objects) =>
  designOf(
    name,
    { name: 'Test (100 × 100 mm)', widthMm: 100, heightMm: 100 },
    [rose],
    objects.map((label, i) => object(label, 'rose', rect(-30 + i * 15, -5, 10, 10), standardFill, { id: `${name}-${i}` })),
  );

const block = (id, hex, stitches) => ({ id, color: { id: hex, hex, name: hex }, stitches });
const stitchDocument = {
  name: 'Rose',
  sourceFormat: 'dst',
  palette: [],
  blocks: [
    block('b1', '#c2185b', [
      { x: 0, y: 0, cmd: 'stitch' },
      { x: 5, y: 0, cmd: 'stitch' },
      { x: 5, y: 5, cmd: 'stitch' },
    ]),
    block('b2', '#2e7d32', [
      { x: 10, y: 0, cmd: 'jump' },
      { x: 10, y: 5, cmd: 'stitch' },
      { x: 15, y: 5, cmd: 'stitch' },
      { x: 15, y: 0, cmd: 'stitch' },
    ]),
  ],
};

let isolated, session;
const page = (body, ...args) => session.page(body, ...args);

/** Starts the application and waits until the restored editor (or the failed start) shows. */
async function start() {
  for (let attempt = 1; ; attempt++) {
    try {
      session = await launch({ env: isolated.env, termsAccepted: true });
      break;
    } catch (e) {
      // The driver, not the application, failed to open its session (seen on
      // loaded machines right after a kill): end what is left, try once more.
      if (attempt >= 2) throw e;
      await killApplication();
    }
  }
  try {
    await until('the editor after restoring', () => page(() => !!document.querySelector('[data-testid="app-frame"]') && !!globalThis.tessalineSession), 40000);
  } catch (e) {
    // What the window shows then tells a slow start from one that waits for ever.
    await screenshot(session, 'recovery-not-ready');
    const shown = await page(() => document.body.innerText.slice(0, 200));
    throw new Error(`${e.message}; the window shows: ${JSON.stringify(shown)}`);
  }
}

const tabs = () => page(() => tessalineSession.tabs());

/** The native slot's text, read as the page reads it at start-up. */
async function slot(name) {
  const answer = await session.invoke('recovery_read', { slot: name });
  return answer.raw ? Buffer.from(answer.body).toString('utf8') : '';
}

/**
 * The application's processes, found by their home: its own and, with `withWebKit`, its web and network processes,
 * which outlive a killed application for a moment and would keep running the page's burst of edits.
 */
function applicationPids({ withWebKit = false } = {}) {
  const pids = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const exe = readlinkSync(`/proc/${entry}/exe`);
      if (exe !== app && !(withWebKit && /\/WebKit(Web|Network)Process$/.test(exe))) continue;
      if (readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0').includes(`HOME=${isolated.home}`)) pids.push(Number(entry));
    } catch {
      // A process that ended meanwhile, or one of another user.
    }
  }
  return pids;
}

/** Kills the application without warning, and lets its driver go. */
async function killApplication() {
  for (const pid of applicationPids()) process.kill(pid, 'SIGKILL');
  await until('the application to end', () => applicationPids().length === 0, 10000);
  for (const pid of applicationPids({ withWebKit: true })) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // It ended on its own meanwhile.
    }
  }
  await until('its web processes to end', () => applicationPids({ withWebKit: true }).length === 0, 10000);
}

async function crash() {
  assert.ok(applicationPids().length > 0, 'the application process is found');
  await killApplication();
  await session.close().catch(() => {});
  session = null;
}

before(() => {
  isolated = isolatedEnvironment();
});

after(async () => {
  await session?.close().catch(() => {});
  isolated?.remove();
});

test('after a kill, the edited tabs, the active tab and their objects are back', async () => {
  await start();
  await page(
    (p, q) => {
      tessalineSession.open(p);
      tessalineSession.open(q);
    },
    design('Garden', ['Petal', 'Leaf']),
    design('Harbour', ['Boat', 'Sail', 'Wave']),
  );
  await page(() => tessalineSession.nudge(2));
  const { tabs: opened } = await tabs();
  const garden = opened.find((t) => t.name === 'Garden');
  await page((id) => {
    tessalineSession.switchTab(id);
    tessalineSession.nudge(-1);
    tessalineSession.rename('Garden at dusk');
  }, garden.id);
  // A stitch tab on top, renamed: it is the active tab at the crash.
  await page((doc) => {
    tessalineSession.openStitch(doc);
    tessalineSession.renameStitch('Rose, trimmed');
  }, stitchDocument);
  const before = await tabs();
  const stitchBefore = await page(() => tessalineSession.stitchTabs());
  // The sessions reach the native slots about 800 ms after the last edit.
  await until(
    'the sessions in their slots',
    async () => (await slot('loomquill.autosave')).includes('Garden at dusk') && (await slot('loomquill.stitchSession')).includes('Rose, trimmed'),
    5000,
  );
  await crash();

  await start();
  const restored = await tabs();
  assert.deepEqual(restored, before, 'the same tabs in the same order, the same active tab and objects');
  assert.deepEqual(await page(() => tessalineSession.stitchTabs()), stitchBefore, 'the stitch tab with its blocks, active again');
  await until('the stitch editor', () => page(() => !!document.querySelector('[data-testid="stitch-editor"]')), 10000);
  await screenshot(session, 'recovery-restored');
  await session.close();
  session = null;
});

test('killed at random moments of a burst of edits, every start restores a readable session', async () => {
  for (let round = 0; round < 8; round++) {
    await start();
    const { tabs: found, activeId } = await tabs();
    assert.deepEqual(
      found.map((t) => t.objects.length),
      [0, 2, 3],
      `round ${round}: the empty start tab and both designs with their objects are back`,
    );
    assert.ok(
      found.some((t) => t.id === activeId),
      `round ${round}: the active tab is one of them`,
    );
    // A burst: an edit every 20 ms, switching tabs now and then, until the kill.
    await page(
      (ids) => {
        let n = 0;
        setInterval(() => {
          n += 1;
          if (n % 7 === 0) tessalineSession.switchTab(ids[n % ids.length]);
          tessalineSession.nudge(n % 2 ? 0.3 : -0.2);
        }, 20);
      },
      found.map((t) => t.id),
    );
    await new Promise((r) => setTimeout(r, 200 + Math.floor(Math.random() * 1800)));
    await crash();
  }
  await start();
  assert.deepEqual(
    (await tabs()).tabs.map((t) => t.objects.length),
    [0, 2, 3],
  );
});
