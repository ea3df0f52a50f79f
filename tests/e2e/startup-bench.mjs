// Start-up benchmark: from the application's process start to the page's
// first interactive frame, broken down into its stages (native start and
// configuration, the window, the web process and the page's document, the
// entry chunk, the engine's compile and instantiation, the first frame).
// Runs the real application several times and prints the median of each
// figure.
//   node tests/e2e/startup-bench.mjs [runs]
import { existsSync, readdirSync, readFileSync, readlinkSync, realpathSync } from 'node:fs';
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

/** The native stages the application logs at start-up (ms after its entry), or null when the log has none. */
function nativeStages(home) {
  const data = join(home, 'data');
  for (const id of existsSync(data) ? readdirSync(data) : []) {
    const log = join(data, id, 'logs', 'tessa-line.log');
    if (!existsSync(log)) continue;
    const m = /configuration built (\d+) ms after the entry, main window created after (\d+) ms, stale temporaries swept in (\d+) ms/.exec(
      readFileSync(log, 'utf8'),
    );
    if (m) return { config: Number(m[1]), window: Number(m[2]), sweep: Number(m[3]) };
  }
  return null;
}

async function measure() {
  const isolated = isolatedEnvironment();
  try {
    const session = await launch({ env: isolated.env });
    try {
      const start = processStart(isolated.home);
      const page = await session.script(`const done = arguments[0];
        const poll = () => {
          const mark = (name) => performance.getEntriesByName(name)[0];
          const interactive = mark('tessaline:interactive'), engine = mark('tessaline:engine');
          if (!interactive || !engine) return setTimeout(poll, 10);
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
            wiring: mark('tessaline:wiring').duration,
            interactive: interactive.startTime,
          });
        };
        poll();`);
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
const runs = [];
for (let i = 0; i < Number(process.argv[2] ?? 5); i++) runs.push(await measure());
const ms = (pick) => `${median(runs.map(pick)).toFixed(0)} ms`;
const native = runs.every((r) => r.native);
console.log(`start-up to first interactive frame: ${ms((r) => r.total)} (median of ${runs.length})`);
console.log(`  before the page starts (native start, window, web process): ${ms((r) => r.beforePage)}`);
if (native) {
  console.log(`    native entry to configuration built: ${ms((r) => r.native.config)}`);
  console.log(`    native entry to main window created: ${ms((r) => r.native.window)} (stale temporaries swept in ${ms((r) => r.native.sweep)})`);
}
console.log(
  `  page document received: ${ms((r) => r.document)}; parsed: ${ms((r) => r.parsed)}; first paint (start-up screen): ${ms((r) => r.beforePage + r.firstPaint)} after process start`,
);
const tables = runs.every((r) => r.tables !== null) ? `; the start-up language's table loaded ${ms((r) => r.tables)} after that` : '';
console.log(`  entry chunk running: ${ms((r) => r.entry)}${tables}`);
console.log(
  `  engine compile and instantiate: ${ms((r) => r.engine)} (from ${ms((r) => r.engineStart)}); stores and rules loaded and wired: ${ms((r) => r.wiring)} after that start`,
);
console.log(`  first interactive frame: ${ms((r) => r.interactive)} (page times from the page's own origin)`);
