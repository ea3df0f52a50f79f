// The floor the window's benchmarks are measured against: the median gap F of
// an empty full-window repaint (a 2D canvas over the window cleared and filled
// every frame), measured in the same run, so each figure reads as a multiple
// of F and holds on a fast or a slow machine.
//   const floor = await measureFloor(session.page);
//   console.log(`pan: ${describe(gaps, floor)}`);

/** Median, 95th percentile and count of a list of times. */
export function stats(values) {
  const s = [...values].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))] ?? NaN;
  return { median: q(0.5), p95: q(0.95), n: s.length };
}

/** The gaps of 90 frames that each fill the whole window. */
const EMPTY_REPAINT = `() => new Promise((done) => {
  const c = document.createElement('canvas'); c.width = innerWidth; c.height = innerHeight;
  Object.assign(c.style, { position: 'fixed', inset: '0', pointerEvents: 'none', opacity: '0.01' });
  document.body.append(c); const ctx = c.getContext('2d'); const t = []; let k = 0;
  const f = (now) => { t.push(now); ctx.fillStyle = k++ % 2 ? '#fff' : '#eee'; ctx.fillRect(0, 0, c.width, c.height);
    if (t.length < 90) requestAnimationFrame(f); else { c.remove(); done(t.slice(1).map((v, i) => v - t[i])); } };
  requestAnimationFrame(f); })`;

/** Measures F in the page (`page` runs a function's source there) and prints it with the load. */
export async function measureFloor(page) {
  const floor = stats(await page(EMPTY_REPAINT));
  const { loadavg } = await import('node:os');
  console.log(
    `floor F, empty full-window repaint: median gap ${floor.median.toFixed(1)} ms, 95th percentile ${floor.p95.toFixed(1)} ms (load ${loadavg()
      .map((l) => l.toFixed(2))
      .join(' ')})`,
  );
  return floor;
}

const f = (ms, floor) => `${ms.toFixed(1)} ms = ${(ms / floor.median).toFixed(2)} F`;

/** A list of times as its median and 95th percentile, in ms and as multiples of F. */
export function describe(values, floor) {
  const s = stats(values);
  return `median ${f(s.median, floor)}, 95th percentile ${f(s.p95, floor)} (${s.n})`;
}
