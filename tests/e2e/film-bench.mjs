// The stitch-out film's speed in the real application under Xvfb: a design
// of about 50,000 stitches recorded as a 20 s film of 1080 x 1080 in the
// thread look with H.264 and with VP9 (each offered alone), then in the line
// look with H.264, each timed from the press on "Save video" to the written
// file (the save dialog is a scripted portal, which answers at once), with
// the page's own profile of a frame's work. Target: the thread look with
// H.264 under 20 s.
//   node tests/e2e/film-bench.mjs
import { execFileSync } from 'node:child_process';
import { existsSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { designOf, fill, object, rect, thread } from './designs.mjs';
import { isolatedEnvironment, launch, startPortal, until } from './harness.mjs';

const design = designOf(
  'Field',
  { name: 'Bench', widthMm: 200, heightMm: 200 },
  [thread('c', '#3b6ea5', 'Blue')],
  [object('Field', 'c', rect(-75, -75, 150, 150), { ...fill, angleDeg: 0, spacingMm: 0.12, maxStitchLenMm: 3.5, pullCompMm: 0 })],
);

const isolated = isolatedEnvironment();
const env = { ...isolated.env, GTK_USE_PORTAL: '1' };
const portal = await startPortal(isolated.home, env);
const session = await launch({ env, termsAccepted: true });
const page = (body, ...args) => session.page(body, ...args);
const click = (selector) => session.click(selector);
const present = (selector) => page('(s) => !!document.querySelector(s)', selector);

/** The page's codecs per film codec: H.264 in its two profiles, VP9. */
const CODECS = { h264: ['avc1.42e028', 'avc1.4d0028'], vp9: ['vp09.00.40.08'] };

/** Offers the page only `codecs` (by wrapping the platform's query); answers whether the platform encodes one of them at 1080 x 1080. */
const offerOnly = (codecs) =>
  page(async (only) => {
    document.createElement('video').canPlayType('video/mp4');
    VideoEncoder.offeredByPlatform ??= VideoEncoder.isConfigSupported.bind(VideoEncoder);
    VideoEncoder.isConfigSupported = (config) =>
      only.includes(config.codec) ? VideoEncoder.offeredByPlatform(config) : Promise.resolve({ supported: false, config });
    for (const codec of only) {
      const config = {
        codec,
        width: 1080,
        height: 1080,
        bitrate: 8e6,
        framerate: 30,
        latencyMode: 'realtime',
        ...(codec.startsWith('avc1') && { avc: { format: 'avc' } }),
      };
      if ((await VideoEncoder.offeredByPlatform(config)).supported) return true;
    }
    return false;
  }, codecs);

/** The recording's work per frame from the page's profile: "paint 12.3 ms (601)", ... */
const profileLine = (work) =>
  Object.entries(work)
    .map(([name, d]) => `${name} ${(d.reduce((a, b) => a + b, 0) / d.length).toFixed(1)} ms (${d.length})`)
    .join('; ');

async function record(look, codec) {
  await page((l) => (document.querySelector(`[data-testid="film-look-${l}"]`).click(), true), look);
  if (!(await offerOnly(CODECS[codec]))) return { look, codec, skipped: true };
  const file = join(isolated.home, `Field-${look}-${codec}.${codec === 'h264' ? 'mp4' : 'webm'}`);
  portal.answer([...portal.calls().map(() => null), file]);
  await page(() => (tessalineRenderer.profile(true), true));
  const started = Date.now();
  await page(() => (document.querySelector('[data-testid="film-save-video"]').click(), true));
  await until('the film', () => existsSync(file) && statSync(file).size > 0, 300000);
  const seconds = (Date.now() - started) / 1000;
  const work = await page(() => {
    const work = {};
    for (const m of performance.getEntriesByType('measure')) if (m.name.startsWith('film: ')) (work[m.name.slice(6)] ??= []).push(m.duration);
    tessalineRenderer.profile(false);
    return work;
  });
  const written = execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'v:0', '-show_entries', 'stream=codec_name', '-of', 'csv=p=0', file], {
    encoding: 'utf8',
  }).trim();
  await until('the panel free', async () => !(await present('[data-testid="film-progress"]')), 30000);
  return { look, codec: written, seconds, perFrameMs: Math.round((seconds * 1000) / 601), profile: profileLine(work) };
}

try {
  await until('the editor', () => present('[data-testid="app-frame"]'), 40000);
  await until('the canvas hook', () => page(() => !!globalThis.tessalineCanvas), 40000);
  await page('(p) => { tessalineCanvas.load(p); return true; }', design);
  await click('[data-testid="rail-film"]');
  await until('the plan', () => present('[data-testid="film-save-video"]:not([disabled])'), 120000);
  const stitches = await page(() =>
    Number(
      document
        .querySelector('[data-testid="player-counter"]')
        .textContent.match(/of ([\d,.]+)/)[1]
        .replace(/[,.]/g, ''),
    ),
  );
  await session.choose('[data-testid="film-duration"]', '20');
  const runs = [await record('thread', 'h264'), await record('thread', 'vp9'), await record('line', 'h264')];
  console.log(`film bench: ${stitches} stitches, 20 s at 1080 x 1080`);
  for (const r of runs) {
    if (r.skipped) console.log(`  ${r.look} look, ${r.codec}: not offered by this platform`);
    else console.log(`  ${r.look} look, ${r.codec}: ${r.seconds.toFixed(1)} s (${r.perFrameMs} ms a frame); per frame: ${r.profile}`);
  }
  const thread = runs[0];
  const met = !thread.skipped && thread.codec === 'h264' && thread.seconds < 20;
  console.log(`  target (thread look, H.264, under 20 s): ${met ? 'met' : 'missed'}`);
} finally {
  await session.close().catch(() => {});
  await portal.stop();
  isolated.remove();
}
