// Start-up benchmark: from the application's process start to the page's
// first interactive frame, and the share of it spent compiling and
// instantiating the engine. Runs the real application several times and
// prints the median of each figure.
//   node tests/e2e/startup-bench.mjs [runs]    (under xvfb-run and a D-Bus session)
import { readdirSync, readFileSync, readlinkSync, realpathSync } from 'node:fs';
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

async function measure() {
  const isolated = isolatedEnvironment();
  try {
    const session = await launch({ env: isolated.env });
    try {
      const start = processStart(isolated.home);
      const page = await session.script(`const done = arguments[0];
        const poll = () => {
          const interactive = performance.getEntriesByName('tessaline:interactive')[0];
          const engine = performance.getEntriesByName('tessaline:engine')[0];
          if (interactive && engine) done({ origin: performance.timeOrigin, interactive: interactive.startTime, engine: engine.duration });
          else setTimeout(poll, 10);
        };
        poll();`);
      const total = page.origin + page.interactive - start;
      return { total, beforePage: page.origin - start, engine: page.engine };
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
const total = median(runs.map((r) => r.total));
const engine = median(runs.map((r) => r.engine));
console.log(
  `start-up to first interactive frame: ${total.toFixed(0)} ms (median of ${runs.length}); ` +
    `before the page starts: ${median(runs.map((r) => r.beforePage)).toFixed(0)} ms; ` +
    `engine load: ${engine.toFixed(0)} ms, ${((engine / total) * 100).toFixed(1)} % of start-up`,
);
