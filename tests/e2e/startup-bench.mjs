// Start-up benchmark: from the application's process start to the page's
// first interactive frame, broken down into its stages (native start and
// configuration, the window and its web view, the web process and the page's
// document, the entry chunk, the language's table, the engine's compile and
// instantiation, the application frame's mount, the first interactive frame).
// Two kinds of start, each run several times, each figure the median:
//   first start: a new home; the terms of use are the first interactive frame;
//   returning start: the terms were accepted in an earlier start of the same
//     home; the editor is the first interactive frame.
// The load average is printed with the figures: they hold only on a quiet machine.
//   node tests/e2e/startup-bench.mjs [runs]
import { existsSync, readdirSync, readFileSync, readlinkSync, realpathSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { app, isolatedEnvironment, launch } from './harness.mjs';

const CLOCK_TICKS_PER_SECOND = 100;

/** When the application process of this run started (wall clock, ms), found by its own HOME. */
function processStart(home) {
  const binary = realpathSync(app);
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      if (readlinkSync(`/proc/${pid}/exe`) !== binary) continue;
      if (!readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0').includes(`HOME=${home}`)) continue;
      const stat = readFileSync(`/proc/${pid}/stat`, 'latin1');
      const startTicks = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]);
      const uptime = Number(readFileSync('/proc/uptime', 'latin1').split(' ')[0]);
      return Date.now() - (uptime - startTicks / CLOCK_TICKS_PER_SECOND) * 1000;
    } catch {
      // The process ended or is not ours to read; look further.
    }
  }
  throw new Error('the application process was not found');
}

/** The native stages the application logged at its last start-up (ms after its entry), or null when the log has none. */
function nativeStages(home) {
  const data = join(home, 'data');
  for (const id of existsSync(data) ? readdirSync(data) : []) {
    const log = join(data, id, 'logs', 'tessa-line.log');
    if (!existsSync(log)) continue;
    const lines = [
      ...readFileSync(log, 'utf8').matchAll(
        /configuration built (\d+) ms after the entry, main window created and its page loading after (\d+) ms, stale temporaries swept in (\d+) ms/g,
      ),
    ];
    const m = lines.at(-1);
    if (m) return { config: Number(m[1]), window: Number(m[2]), sweep: Number(m[3]) };
  }
  return null;
}

async function measure(kind) {
  const isolated = isolatedEnvironment();
  try {
    if (kind === 'returning') {
      const earlier = await launch({ env: isolated.env, termsAccepted: true });
      await earlier.close().catch(() => {});
    }
    const session = await launch({ env: isolated.env });
    try {
      const start = processStart(isolated.home);
      const page = await session.script(
        `const done = arguments[0];
        const poll = () => {
          const mark = (name) => performance.getEntriesByName(name)[0];
          const interactive = mark('tessaline:interactive'), engine = mark('tessaline:engine'), wiring = mark('tessaline:wiring');
          if (!interactive || !engine || !wiring) return setTimeout(poll, 10);
          const nav = performance.getEntriesByType('navigation')[0];
          const paint = performance.getEntriesByType('paint')[0];
          done({
            origin: performance.timeOrigin,
            document: nav ? nav.responseEnd : NaN,
            parsed: nav ? nav.domInteractive : NaN,
            firstPaint: paint ? paint.startTime : NaN,
            entry: mark('tessaline:entry').startTime,
            tables: mark('tessaline:tables')?.duration ?? null,
            engineStart: engine.startTime,
            engine: engine.duration,
            wired: wiring.startTime + wiring.duration,
            frame: mark('tessaline:frame')?.startTime ?? null,
            interactive: interactive.startTime,
          });
        };
        poll();`,
      );
      const total = page.origin + page.interactive - start;
      return { total, beforePage: page.origin - start, ...page, native: nativeStages(isolated.home) };
    } finally {
      await session.close().catch(() => {});
    }
  } finally {
    isolated.remove();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const count = Number(process.argv[2] ?? 5);
const load = () => loadavg()[0].toFixed(2);

for (const [kind, first] of [
  ['first', 'the terms of use'],
  ['returning', 'the editor'],
]) {
  const loadBefore = load();
  const runs = [];
  for (let i = 0; i < count; i++) runs.push(await measure(kind));
  const ms = (pick) => {
    const values = runs.map(pick);
    return values.some((v) => v === null || Number.isNaN(v)) ? 'n/a' : `${median(values).toFixed(0)} ms`;
  };
  console.log(
    `${kind} start, to the first interactive frame (${first}): ${ms((r) => r.total)} (median of ${runs.length}; load ${loadBefore} before, ${load()} after)`,
  );
  console.log(`  before the page starts (native start, window, web process): ${ms((r) => r.beforePage)}`);
  if (runs.every((r) => r.native)) {
    console.log(`    native entry to configuration built: ${ms((r) => r.native.config)}`);
    console.log(
      `    native entry to main window created and its page loading: ${ms((r) => r.native.window)} (stale temporaries swept in ${ms((r) => r.native.sweep)})`,
    );
  }
  console.log("  page times from the page's own origin:");
  console.log(`    document received: ${ms((r) => r.document)}; parsed: ${ms((r) => r.parsed)}; first paint (start-up screen): ${ms((r) => r.firstPaint)}`);
  console.log(`    entry chunk running: ${ms((r) => r.entry)}; the language's table loaded ${ms((r) => r.tables)} after that`);
  console.log(`    engine compiled and instantiated: ${ms((r) => r.engine)} (from ${ms((r) => r.engineStart)}); stores wired: ${ms((r) => r.wired)}`);
  console.log(`    application frame handed to the root: ${ms((r) => r.frame)}`);
  console.log(`    first interactive frame: ${ms((r) => r.interactive)}`);
}
