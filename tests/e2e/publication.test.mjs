// Exports through the real application: the page hands a file to
// export_file, the native save dialog (GtkFileChooserNative, answered by a
// scripted file-chooser portal) picks the destination, and the file lands
// there whole. The 100 MiB case sends the bytes as the raw request body and
// reports the native process's peak memory.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync, readlinkSync, statSync, openSync, readSync, closeSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { app, isolatedEnvironment, launch, repo, startPortal } from './harness.mjs';

const MiB = 1024 * 1024;

/** The pid of the application started with this isolated home. */
function applicationPid(home) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readlinkSync(`/proc/${entry}/exe`) !== app) continue;
      if (readFileSync(`/proc/${entry}/environ`, 'latin1').split('\0').includes(`HOME=${home}`)) return Number(entry);
    } catch {}
  }
  throw new Error('the application process was not found');
}

/** The pids of the process's descendants whose executable's name contains `name`. */
function descendants(pid, name) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'latin1');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {}
  }
  const below = (p) => {
    for (let up = parents.get(p); up; up = parents.get(up)) if (up === pid) return true;
    return false;
  };
  return [...parents.keys()].filter((p) => {
    try {
      return below(p) && readlinkSync(`/proc/${p}/exe`).includes(name);
    } catch {
      return false;
    }
  });
}

/** Resident memory figures of a process, in MiB: {now, peak}. */
function memory(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kib = (key) => Number(status.match(new RegExp(`^${key}:\\s+(\\d+) kB`, 'm'))[1]);
  return { now: kib('VmRSS') / 1024, peak: kib('VmHWM') / 1024 };
}

/** Sends export_file with the data as the raw request body, from the page, as the page's bridge does. */
function exportRaw(session, name, size, header) {
  return session.script(
    `const [name, size, header, done] = arguments;
     const data = new Uint8Array(size);
     data.set(Array.from(header, (c) => c.charCodeAt(0)));
     data[size - 1] = 0x45;
     fetch('ipc://localhost/export_file', { method: 'POST', body: data,
       headers: { 'Content-Type': 'application/octet-stream', 'x-tessaline-name': encodeURIComponent(name),
                  'x-tessaline-length': String(size) } })
       .then(async (r) => done({ status: r.status, body: await r.text() }))
       .catch((e) => done({ status: 0, body: String(e) }));`,
    name,
    size,
    header,
  );
}

function headAndTail(path, n) {
  const fd = openSync(path, 'r');
  const head = Buffer.alloc(n),
    tail = Buffer.alloc(1);
  readSync(fd, head, 0, n, 0);
  readSync(fd, tail, 0, 1, statSync(path).size - 1);
  closeSync(fd);
  return { head: head.toString('latin1'), tail: tail[0] };
}

test('export_file saves through the native dialog; a cancelled dialog writes nothing', async () => {
  const isolated = isolatedEnvironment();
  const env = { ...isolated.env, GTK_USE_PORTAL: '1' };
  const portal = await startPortal(isolated.home, env);
  const session = await launch({ env });
  try {
    const target = join(isolated.home, 'Blatt.pdf');
    portal.answer([target, null]);
    const saved = await session.invoke('export_file', {
      defaultName: 'Blatt.pdf',
      data: Array.from('%PDF-1.4\n', (c) => c.charCodeAt(0)),
      sidecars: [],
    });
    assert.deepEqual(saved, { status: 200, raw: false, body: target });
    assert.equal(readFileSync(target, 'latin1'), '%PDF-1.4\n');

    const cancelled = await session.invoke('export_file', { defaultName: 'Other.pdf', data: [37, 80, 68, 70, 45], sidecars: [] });
    assert.deepEqual(cancelled, { status: 200, raw: false, body: null });
    assert.ok(!existsSync(join(isolated.home, 'Other.pdf')));

    const calls = portal.calls();
    assert.deepEqual(
      calls.map((c) => [c.method, c.options.current_name]),
      [
        ['SaveFile', 'Blatt.pdf'],
        ['SaveFile', 'Other.pdf'],
      ],
    );
  } finally {
    await session.close().catch(() => {});
    await portal.stop();
    isolated.remove();
  }
});

test('a 100 MiB export_file goes through end to end', async () => {
  const isolated = isolatedEnvironment();
  const env = { ...isolated.env, GTK_USE_PORTAL: '1' };
  const portal = await startPortal(isolated.home, env);
  const session = await launch({ env });
  try {
    const size = 100 * MiB;
    const target = join(isolated.home, 'Film.mp4');
    portal.answer([target]);
    const pid = applicationPid(isolated.home);
    const [page] = descendants(pid, 'WebKitWebProcess');
    const before = memory(pid);
    const pageBefore = page ? memory(page) : null;
    const started = Date.now();
    const reply = await exportRaw(session, 'Film.mp4', size, '\0\0\0\x18ftypisom');
    const ms = Date.now() - started;
    const after = memory(pid);
    const pageAfter = page ? memory(page) : null;
    assert.equal(reply.status, 200, reply.body);
    assert.equal(JSON.parse(reply.body), target);
    assert.equal(statSync(target).size, size);
    assert.deepEqual(headAndTail(target, 12), { head: '\0\0\0\x18ftypisom', tail: 0x45 });
    console.log(
      `100 MiB export_file: ${ms} ms; native resident memory ${before.now.toFixed(0)} MiB before, ` +
        `peak ${after.peak.toFixed(0)} MiB (${(after.peak / 100).toFixed(2)} x the file), ` +
        `peak above the start ${(after.peak - before.now).toFixed(0)} MiB (${((after.peak - before.now) / 100).toFixed(2)} x)`,
    );
    if (pageBefore && pageAfter) {
      console.log(
        `100 MiB export_file: page process resident memory ${pageBefore.now.toFixed(0)} MiB before, peak ${pageAfter.peak.toFixed(0)} MiB, ` +
          `peak above the start ${(pageAfter.peak - pageBefore.now).toFixed(0)} MiB (${((pageAfter.peak - pageBefore.now) / 100).toFixed(2)} x the file)`,
      );
    }
    // WebKit holds about two copies of a request body before the shell reads
    // it, and the shell one more: anything beyond that is a copy of ours.
    assert.ok(after.peak - before.now < 4 * 100, `the export took ${after.peak - before.now} MiB more`);
  } finally {
    await session.close().catch(() => {});
    await portal.stop();
    isolated.remove();
  }
});
