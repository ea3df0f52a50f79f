// The redwork worker in the real application: previews of redwork routes
// and bakes of redwork and quilt objects, each request in a worker of its own
// started from the page's compiled engine. The page's compute hook
// (web/stores/compute/computeAutomation.ts) exists only under WebDriver.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { isolatedEnvironment, launch, screenshot } from './harness.mjs';

const corner = (x, y) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
const open = (...pts) => ({ closed: false, anchors: pts.map(([x, y]) => corner(x, y)) });
const closed = (...pts) => ({ closed: true, anchors: pts.map(([x, y]) => corner(x, y)) });
// A plus sign and a line ending 0.8 mm short of it.
const plus = { subpaths: [open([10, 40], [50, 40]), open([30, 20], [30, 60]), open([50.8, 40], [70, 40])] };
const object = (id, path, params) => ({ id, name: id, colorId: 'c1', visible: true, locked: false, path, params });

let isolated;
let session;
before(async () => {
  isolated = isolatedEnvironment();
  session = await launch({ env: isolated.env, termsAccepted: true });
  await session.script(`const done = arguments[0], start = performance.now();
    const poll = () => (globalThis.tessalineCompute || performance.now() - start > 30000 ? done() : setTimeout(poll, 50));
    poll();`);
});
after(async () => {
  await session?.close().catch(() => {});
  isolated?.remove();
});

const call = (name, ...args) =>
  session.script(
    `const [name, args, done] = [arguments[0], Array.from(arguments).slice(1, -1), arguments[arguments.length - 1]];
     (async () => {
       try {
         done({ value: await tessalineCompute[name](...args) });
       } catch (e) {
         done({ failure: String((e && e.message) || e), diagnostic: JSON.parse(JSON.stringify((e && e.diagnostic) || null)) });
       }
     })();`,
    name,
    ...args,
  );

test('previews redwork routes in the worker: the gap is bridged at 1 mm and not at 0.5 mm', async () => {
  const bridged = await call('redworkPreview', [plus], 1);
  assert.equal(bridged.failure, undefined, bridged.failure);
  assert.equal(bridged.value[0].componentCount, 1);
  assert.equal(bridged.value[0].connectors.length, 1);
  const apart = await call('redworkPreview', [plus], 0.5);
  assert.equal(apart.value[0].componentCount, 2);
  assert.equal(apart.value[0].jumpCount, 1);
  assert.ok(Math.abs(apart.value[0].sourceLengthMm - 99.2) < 1e-6, String(apart.value[0].sourceLengthMm));
});

test('bakes redwork and quilt objects into stitch lists, shown over the window', async () => {
  const redwork = object('redwork', plus, { mode: 'running', stitchLenMm: 2.5, route: 'redwork', redworkGapMm: 1 });
  const quilt = object(
    'quilt',
    { subpaths: [closed([90, 20], [150, 20], [150, 80], [90, 80])] },
    { mode: 'quilt', pattern: 'stars', sizeMm: 12, angleDeg: 0, stitchLenMm: 2.5, style: 'plain', frame: true },
  );
  const red = await call('redworkBake', [redwork]);
  assert.equal(red.failure, undefined, red.failure);
  const stitches = red.value[0].filter((s) => s.cmd === 'stitch');
  assert.ok(stitches.length > 70, `${stitches.length} stitches`);
  assert.deepEqual([stitches[0].x, stitches[0].y], [stitches.at(-1).x, stitches.at(-1).y]);
  const q = await call('redworkBake', [quilt]);
  assert.equal(q.failure, undefined, q.failure);
  assert.ok(q.value[0].length > 200, `${q.value[0].length} quilt stitches`);
  const failed = await call('redworkBake', [object('broken', { subpaths: 5 }, { mode: 'running' })]);
  assert.match(failed.failure, /invalid/);
  assert.equal(failed.diagnostic.objectId, 'broken');

  // The baked stitches drawn over the window, for a person to look at.
  await session.script(
    `const [lists, done] = arguments;
     const c = document.createElement('canvas');
     c.id = 'e2e-redwork'; c.width = 640; c.height = 400;
     Object.assign(c.style, { position: 'fixed', left: '40px', top: '80px', background: '#fff', border: '1px solid #888', zIndex: 99999 });
     const g = c.getContext('2d');
     g.lineWidth = 1;
     for (const [color, list] of lists) {
       g.strokeStyle = color; g.beginPath();
       list.forEach((s, i) => (i ? g.lineTo(s.x * 4, s.y * 4) : g.moveTo(s.x * 4, s.y * 4)));
       g.stroke();
       g.fillStyle = color;
       for (const s of list) g.fillRect(s.x * 4 - 1, s.y * 4 - 1, 2, 2);
     }
     document.body.append(c);
     requestAnimationFrame(() => requestAnimationFrame(() => done()));`,
    [
      ['#b00020', red.value[0]],
      ['#1a5fb4', q.value[0]],
    ],
  );
  await screenshot(session, 'redwork-bakes');
  await session.script(`document.getElementById('e2e-redwork').remove(); arguments[0]();`);
});
