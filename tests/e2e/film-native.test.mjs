// The stitch-out video where the page's own video encoder offers no codec:
// the frames go to the native side, which encodes the film, and the film is
// saved through the save dialog as any other; ffprobe reads it back.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { designOf, fill, leaf, object, rect, rose } from './designs.mjs';
import { isolatedEnvironment, launch, screenshot, startPortal, until } from './harness.mjs';
import { probeVideo } from './videoProbe.mjs';

const bandFill = { ...fill, angleDeg: 30, spacingMm: 0.6 };
// Six times as wide as high: the "hoop" format films it at 1080 x 180, which keeps the frames small.
const design = designOf(
  'Band',
  { name: 'Band', widthMm: 180, heightMm: 30 },
  [rose, leaf],
  [object('A', 'rose', rect(-80, -10, 70, 20), bandFill, { stopAfter: true }), object('B', 'leaf', rect(10, -10, 70, 20), bandFill)],
);
// 20 s at 30 frames a second and the first frame; every machine stop holds 12 more.
const MOVING_FRAMES = 601;
const HELD_PER_STOP = 12;

/** Whether GStreamer has the element `name`. */
function installed(name) {
  try {
    execFileSync('gst-inspect-1.0', ['--exists', name], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

let isolated, session, portal;
const page = (body, ...args) => session.page(body, ...args);
const present = (selector) => page('(s) => !!document.querySelector(s)', selector);
const click = (selector) => session.click(selector);
const inPanel = (selector) => `[data-testid="film-panel"] ${selector}`;
const choose = (selector, value) => session.choose(selector, value);

before(async () => {
  isolated = isolatedEnvironment();
  const env = { ...isolated.env, GTK_USE_PORTAL: '1' };
  portal = await startPortal(isolated.home, env);
  session = await launch({ env, termsAccepted: true });
  await until('the editor', () => present('[data-testid="app-frame"]'), 40000);
  await until('the canvas hook', () => page(() => !!globalThis.tessalineCanvas), 30000);
  await page('(p) => { tessalineCanvas.load(p); return true; }', design);
  await until('the loaded design', () => page(() => tessalineCanvas.project().objects.length === 2), 10000);
});

after(async () => {
  await session?.close().catch(() => {});
  await portal?.stop();
  isolated?.remove();
});

test('with no codec offered by the page, a 20 s film is encoded natively and saved as a real video', async () => {
  // The page's encoder refuses every codec, as on a platform without them.
  await page(() => {
    VideoEncoder.isConfigSupported = (config) => Promise.resolve({ supported: false, config });
    return true;
  });
  await click('[data-testid="rail-film"]');
  await until('the film panel', () => present(inPanel('[data-testid="film-save-video"]:not([disabled])')), 60000);
  assert.equal(await choose(inPanel('[data-testid="film-duration"]'), '20'), '20');
  assert.equal(await choose(inPanel('[data-testid="film-format"]'), 'hoop'), 'hoop');
  const folder = join(isolated.home, 'native');
  mkdirSync(folder, { recursive: true });
  // The native side names the film after the encoder it has: H.264 in MP4, else VP9 or VP8 in WebM.
  const codec = ['x264enc', 'vp9enc', 'vp8enc'].find(installed);
  assert.ok(codec, 'GStreamer has a video encoder');
  const ext = codec === 'x264enc' ? 'mp4' : 'webm';
  const saved = join(folder, `Band-film.${ext}`);
  portal.answer([...portal.calls().map(() => null), saved]);
  const started = Date.now();
  await click(inPanel('[data-testid="film-save-video"]'));
  await until('the recording starts', () => present(inPanel('[data-testid="film-progress"]')), 10000);
  await screenshot(session, 'film-native-recording');
  await until('the recording ends', async () => !(await present(inPanel('[data-testid="film-progress"]'))), 120000);
  const seconds = (Date.now() - started) / 1000;
  await until('the saved notice', () => page(() => document.body.textContent.includes('Video saved.')), 5000).catch(async (e) => {
    const toasts = await page(() => [...document.querySelectorAll('[data-testid="toast"]')].map((t) => t.textContent));
    throw new Error(`${e.message}; notices ${JSON.stringify(toasts)}`);
  });
  assert.equal(portal.calls().at(-1).options.current_name, `Band-film.${ext}`);
  assert.ok(existsSync(saved), `${saved} was written`);

  const { stream, duration } = probeVideo(saved);
  const frames = Number(stream.nb_read_frames);
  console.log(`film-native: ${ext} in ${seconds.toFixed(1)} s: ${JSON.stringify(stream)}, ${duration} s`);
  assert.equal(stream.codec_name, { x264enc: 'h264', vp9enc: 'vp9', vp8enc: 'vp8' }[codec]);
  assert.deepEqual([stream.width, stream.height, stream.r_frame_rate], [1080, 180, '30/1']);
  assert.ok(frames > MOVING_FRAMES && (frames - MOVING_FRAMES) % HELD_PER_STOP === 0, `${frames} frames: 601 and 12 per stop`);
  assert.ok(Math.abs(duration - frames / 30) < 1 / 30 + 1e-3, `duration ${duration}`);
});

test('the cost of sending one 1080 x 1080 frame to the native side', async () => {
  // A frame for no film: the whole body travels and is read, then refused, so this is the transport alone.
  const figures = await page(async () => {
    const canvas = new OffscreenCanvas(1080, 1080);
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    ctx.fillStyle = '#c2185b';
    ctx.fillRect(0, 0, 1080, 1080);
    const rounds = 20;
    let read = 0;
    let sent = 0;
    let refused = 0;
    for (let k = 0; k < rounds; k++) {
      const t0 = performance.now();
      const pixels = ctx.getImageData(0, 0, 1080, 1080).data;
      const t1 = performance.now();
      const answer = await fetch('ipc://localhost/film_encode_frame', {
        method: 'POST',
        body: pixels,
        headers: { 'Content-Type': 'application/octet-stream', 'x-film-id': 'none', 'x-film-sequence': '0', 'x-tessaline-length': String(pixels.byteLength) },
      });
      if ((await answer.text()) === 'film-id') refused++;
      read += t1 - t0;
      sent += performance.now() - t1;
    }
    return { readMs: read / rounds, sendMs: sent / rounds, refused, rounds };
  });
  console.log(`film-native: a 1080 x 1080 RGBA frame: read back ${figures.readMs.toFixed(1)} ms, sent ${figures.sendMs.toFixed(1)} ms`);
  assert.equal(figures.refused, figures.rounds);
});
