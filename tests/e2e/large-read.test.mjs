// e2e: runs alone
// The router's thread keeps large work off the window: a 200 MiB
// read_opened_file while the page animates. Slow and memory-hungry, so it
// runs only when asked: TESSALINE_E2E_LARGE=1 tests/e2e/run.sh REPORT.xml
import assert from 'node:assert/strict';
import { openSync, closeSync, ftruncateSync, writeSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { isolatedEnvironment, launch } from './harness.mjs';

const size = 200 * 1024 * 1024;

test('a 200 MiB read_opened_file leaves the page animating', { skip: !process.env.TESSALINE_E2E_LARGE }, async () => {
  const isolated = isolatedEnvironment();
  const file = join(isolated.home, 'large.png');
  const fd = openSync(file, 'w');
  ftruncateSync(fd, size);
  writeSync(fd, Buffer.from('end'), 0, 3, size - 3);
  closeSync(fd);
  const session = await launch({ env: isolated.env, args: [file] });
  try {
    const figures = await session.script(
      `const [path, done] = arguments;
       let last = performance.now(), longest = 0, frames = 0, running = true;
       const tick = (now) => { longest = Math.max(longest, now - last); last = now; frames++; if (running) requestAnimationFrame(tick); };
       requestAnimationFrame((now) => { last = now; requestAnimationFrame(tick); });
       setTimeout(async () => {
         longest = 0; frames = 0;
         const start = performance.now();
         const r = await fetch('ipc://localhost/read_opened_file', { method: 'POST', body: JSON.stringify({ path }),
                                                                 headers: { 'Content-Type': 'application/json' } });
         // Read piece by piece into a buffer of the declared length, as the page's bridge reads raw answers.
         const reader = r.body.getReader();
         const bytes = new Uint8Array(Number(r.headers.get('content-length')));
         let size = 0;
         for (let part = await reader.read(); !part.done; part = await reader.read()) {
           bytes.set(part.value, size);
           size += part.value.byteLength;
         }
         const ms = performance.now() - start;
         running = false;
         done({ status: r.status, length: size, tail: String.fromCharCode(...bytes.subarray(bytes.length - 3)),
                ms: Math.round(ms), longestFrameGapMs: Math.round(longest), frames });
       }, 300);`,
      file,
    );
    console.log('200 MiB read_opened_file:', JSON.stringify(figures));
    assert.equal(figures.status, 200);
    assert.equal(figures.length, size);
    assert.equal(figures.tail, 'end');
    assert.ok(figures.frames > 0);
  } finally {
    await session.close().catch(() => {});
    isolated.remove();
  }
});
