// The stitch-out video of a new user's design in the real application: the
// "Stitch-out video" panel puts the stage in place of the canvas (the tool
// rail marked disabled, Ctrl+C doing nothing), leaving it brings the canvas
// back; a 20 s film with a machine stop and an appliqué's two fabric stops,
// saved through the save dialog (a scripted file-chooser portal) in every
// video format the platform encodes, is read back with ffprobe and
// gst-discoverer; the film's thread look, drawn in WebGL, shows the pixels
// the stage's 2D painter shows; a film cancelled half-way saves nothing; a
// picture is saved as PNG.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { applique, designOf, fill, leaf, object, rect, rose } from './designs.mjs';
import { isolatedEnvironment, launch, repo, screenshot, startPortal, until } from './harness.mjs';
import { probeVideo } from './videoProbe.mjs';

const teddy = { ...applique, fabric: 'teddy', fabricHex: '#e0c060', isPatch: false };
// Twice as wide as high: the "hoop" format films it at 1080 x 540.
const design = designOf(
  'Tulip',
  { name: 'Test', widthMm: 140, heightMm: 70 },
  [rose, leaf],
  [
    object('Petal', 'rose', rect(-30, -33, 60, 38), { ...fill, angleDeg: 30, spacingMm: 0.5 }, { stopAfter: true }),
    object('Leaf', 'leaf', rect(-20, 10, 40, 20), teddy),
  ],
);
// 20 s at 30 frames a second and the first frame; the plan's two fabric stops held 1.2 s each, its two other stops 0.4 s.
const FILM_FRAMES = 601 + 2 * 36 + 2 * 12;

/** The film's formats, each with the codecs the page tries for it and the frame size it is recorded at (half of 1080 x 1080, to keep the films short in wall time). */
const FORMATS = [
  { name: 'H.264', codec: 'avc1', ext: 'mp4', probe: 'h264', discovered: 'H.264', format: 'hoop', size: [1080, 540] },
  { name: 'VP9', codec: 'vp09', ext: 'webm', probe: 'vp9', discovered: 'VP9', format: 'hoop', size: [1080, 540] },
  { name: 'VP8', codec: 'vp8', ext: 'webm', probe: 'vp8', discovered: 'VP8', format: 'hoop', size: [1080, 540] },
];

let isolated, session, portal;
/** Whether the platform encodes any of the film's codecs. */
let anyCodec = true;
const page = (body, ...args) => session.page(body, ...args);
const present = (selector) => page('(s) => !!document.querySelector(s)', selector);
const click = (selector) => session.click(selector);
const shot = (name) => screenshot(session, `film-${name}`);
const inPanel = (selector) => `[data-testid="film-panel"] ${selector}`;
const objectCount = () => page(() => tessalineCanvas.project().objects.length);
const ctrl = (key) =>
  session.client.performActions([
    {
      type: 'key',
      id: 'k',
      actions: ['\uE009', key].map((value) => ({ type: 'keyDown', value })).concat([key, '\uE009'].map((value) => ({ type: 'keyUp', value }))),
    },
  ]);
const choose = (selector, value) => session.choose(selector, value);
const exporting = () => present(inPanel('[data-testid="film-progress"]'));
/** Answers the next save dialog with `path` (the portal answers its n-th dialog with the n-th entry). */
const answerNext = (...paths) => portal.answer([...portal.calls().map(() => null), ...paths]);
const exportingDone = (ms) => until('the recording ends', async () => !(await exporting()), ms);

before(async () => {
  isolated = isolatedEnvironment();
  const env = { ...isolated.env, GTK_USE_PORTAL: '1' };
  portal = await startPortal(isolated.home, env);
  session = await launch({ env, termsAccepted: true });
  await until('the editor', () => present('[data-testid="app-frame"]'), 40000);
  await until('the canvas hook', () => page(() => !!globalThis.tessalineCanvas), 30000);
  await page('(p) => { tessalineCanvas.load(p); return true; }', design);
  await until('the loaded design', async () => (await objectCount()) === 2, 10000);
});

after(async () => {
  await session?.close().catch(() => {});
  await portal?.stop();
  isolated?.remove();
});

test('the film panel puts the stage in place of the canvas and leaving brings the canvas back', async () => {
  await page(() => (tessalineCanvas.select(['petal']), true));
  await click('[data-testid="rail-film"]');
  await until('the stage', () => present('[data-testid="film-stage"]'));
  assert.equal(await present('[data-testid="canvas-editor"]'), false);
  const rail = await page(() => {
    const nav = document.querySelector('[data-testid="tool-rail"]');
    return { film: nav.classList.contains('is-film'), disabled: nav.getAttribute('aria-disabled') };
  });
  assert.deepEqual(rail, { film: true, disabled: 'true' });

  // The plan arrives and the player stands at its end: the stage shows the whole design.
  await until(
    'the plan in the player',
    async () => Number((await page(() => document.querySelector('[data-testid="film-stage"]').dataset.index)) ?? 0) > 500,
    60000,
  );
  const colours = () =>
    page(() => {
      const c = document.querySelector('[data-testid="film-stage-canvas"]');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      const seen = new Set();
      for (let i = 0; i < d.length; i += 4 * 97) seen.add((d[i] >> 4) * 256 + (d[i + 1] >> 4) * 16 + (d[i + 2] >> 4));
      return seen.size;
    });
  await until('the stage shows stitches on its background', async () => (await colours()) > 20, 10000);
  await shot('stage');
  await click(inPanel('[data-testid="film-look-line"]'));
  await until(
    'the stage in the line look',
    async () => (await page(() => document.querySelector('[data-testid="film-stage"]').dataset.look)) === 'line' && (await colours()) > 4,
    10000,
  );
  await shot('stage-line');
  await click(inPanel('[data-testid="film-look-thread"]'));
  await click(inPanel('[data-testid="film-bg-fabric"]'));
  await until('the stage on fabric', async () => (await colours()) > 20, 10000);
  await shot('stage-fabric');
  await click(inPanel('[data-testid="film-bg-color"]'));

  // Ctrl+C copies nothing while the stage runs: a paste later adds nothing.
  // The keys go to the page, as after a click on the stage, not to a field that keeps them to itself.
  await click('[data-testid="film-stage-canvas"]');
  assert.equal(await page(() => document.activeElement === document.body), true);
  await ctrl('c');
  await click('[data-testid="rail-film"]');
  await until('the canvas back', () => present('[data-testid="canvas-editor"]'));
  assert.equal(await present('[data-testid="film-stage"]'), false);
  assert.equal(await page(() => document.querySelector('[data-testid="tool-rail"]').getAttribute('aria-disabled')), 'false');
  await ctrl('v');
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await objectCount(), 2);
  // The same keys on the canvas copy and paste.
  await ctrl('c');
  await ctrl('v');
  await until('the pasted copy', async () => (await objectCount()) === 3, 5000);
  await shot('canvas-back');
});

/**
 * Lets the page's encoder take only the codecs starting with `prefix`: the
 * page then records in that format, as on a platform that offers no other.
 * Answers whether the platform itself encodes that codec at `size`.
 */
const offerOnly = (prefix, size) =>
  page(
    async (p, [width, height]) => {
      document.createElement('video').canPlayType('video/mp4');
      VideoEncoder.offeredByPlatform ??= VideoEncoder.isConfigSupported.bind(VideoEncoder);
      VideoEncoder.isConfigSupported = (config) =>
        config.codec.startsWith(p) ? VideoEncoder.offeredByPlatform(config) : Promise.resolve({ supported: false, config });
      const codecs = { avc1: 'avc1.42e028', vp09: 'vp09.00.40.08', vp8: 'vp8' };
      const config = { codec: codecs[p], width, height, bitrate: 8e6, framerate: 30, latencyMode: 'realtime', ...(p === 'avc1' && { avc: { format: 'avc' } }) };
      return (await VideoEncoder.offeredByPlatform(config)).supported;
    },
    prefix,
    size,
  );

test('a 20 s film with stops is saved through the save dialog as a real video in every format offered', async (t) => {
  await click('[data-testid="rail-film"]');
  await until('the film panel', () => present(inPanel('[data-testid="film-save-video"]:not([disabled])')), 60000);
  assert.equal(await choose(inPanel('[data-testid="film-duration"]'), '20'), '20');
  const recorded = [];
  for (const f of FORMATS) {
    await t.test(f.name, async (st) => {
      if (!(await offerOnly(f.codec, f.size))) return st.skip(`${f.name}: refused by this platform's encoder`);
      assert.equal(await choose(inPanel('[data-testid="film-format"]'), f.format), f.format);
      const saved = join(isolated.home, `${f.name}`, `Tulip-film.${f.ext}`);
      mkdirSync(dirname(saved), { recursive: true });
      answerNext(saved);
      const dialogsBefore = portal.calls().length;
      const started = Date.now();
      await click(inPanel('[data-testid="film-save-video"]'));
      await until('the recording starts', exporting, 10000);
      if (recorded.length === 0) await shot('recording');
      await exportingDone(120000);
      const seconds = (Date.now() - started) / 1000;
      // Before the probes, which take longer than the notice stays.
      await until('the saved notice', () => page(() => document.body.textContent.includes('Video saved.')), 5000);
      const calls = portal.calls().slice(dialogsBefore);
      assert.equal(calls.length, 1, 'one save dialog');
      assert.equal(calls[0].options.current_name, basename(saved));
      assert.ok(existsSync(saved), `${saved} was written`);
      const { stream, duration, discovered } = probeVideo(saved);
      console.log(`film: ${f.name} in ${seconds.toFixed(1)} s: ${JSON.stringify(stream)}, ${duration} s`);
      assert.equal(stream.codec_name, f.probe);
      assert.deepEqual([stream.width, stream.height, stream.r_frame_rate], [...f.size, '30/1']);
      assert.equal(Number(stream.nb_read_frames), FILM_FRAMES);
      assert.ok(Math.abs(duration - FILM_FRAMES / 30) < 1 / 30 + 1e-3, `duration ${duration}`);
      assert.match(discovered, new RegExp(`video #\\d+: ${f.discovered.replace('.', '\\.')}`));
      assert.match(discovered, new RegExp(`Width: ${f.size[0]}\\s+Height: ${f.size[1]}`));
      recorded.push(saved);
    });
  }
  await page(() => ((VideoEncoder.isConfigSupported = VideoEncoder.offeredByPlatform), true));
  anyCodec = recorded.length > 0;
  if (!anyCodec) return t.skip('H.264, VP9 and VP8 refused by this platform: no film to record');
  // The first film at its first fabric stop, to look at beside the screenshots.
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-ss', '10', '-i', recorded[0], '-frames:v', '1', join(repo, 'build/e2e/screenshots/film-frame-10s.png')]);
  await choose(inPanel('[data-testid="film-format"]'), '1:1');
});

test("the film draws both looks with the pixels of the stage's painter, turned or not, with or without the jumps", async () => {
  // Growing positions, as a film paints them: the second picture only adds to the first, and so on;
  // with the jumps on, later stitches must not cover the jumps shown before them.
  const fractions = [0.3, 0.31, 0.62, 1];
  for (const [look, quarters, showJumps] of [
    ['thread', 0, false],
    ['thread', 1, true],
    ['line', 0, true],
    ['line', 3, false],
  ]) {
    const pictures = await page((o) => tessalineFilm.compareLook(o), { look, fractions, quarters, showJumps });
    console.log(`film ${look} look, ${quarters} quarter turns, jumps ${showJumps}: ${JSON.stringify(pictures)}`);
    for (const p of pictures.slice(1)) {
      assert.ok(p.drawn > 0.005, `stitches drawn at ${p.index}: ${JSON.stringify(p)}`);
      // Rounding apart: the 2D canvas keeps its colour premultiplied, the thread look's frame does not.
      assert.ok(p.maxDiff <= 4 && p.apart < 1e-4, `the same pixels at ${p.index}: ${JSON.stringify(p)}`);
    }
  }
});

test('a film cancelled half-way saves nothing; a picture saves as PNG', async (t) => {
  if (!anyCodec) t.diagnostic('no codec offered: the cancelled film is not tried');
  else {
    const cancelled = join(isolated.home, 'Cancelled.mp4');
    answerNext(cancelled);
    const dialogsBefore = portal.calls().length;
    await click(inPanel('[data-testid="film-save-video"]'));
    await until(
      'the recording moves',
      async () => /Recording video … ([1-9]\d*)%/.test((await page(() => document.querySelector('[data-testid="film-progress"]')?.textContent)) ?? ''),
      30000,
    );
    await click(inPanel('[data-testid="film-cancel"]'));
    await exportingDone(20000);
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(portal.calls().length, dialogsBefore, 'no save dialog');
    assert.ok(!existsSync(cancelled));
  }
  const still = join(isolated.home, 'Tulip-film.png');
  answerNext(still);
  await click(inPanel('[data-testid="film-save-still"]'));
  await until('the picture', () => existsSync(still), 20000).catch(async (e) => {
    const toasts = await page(() => [...document.querySelectorAll('[data-testid="toast"]')].map((t) => t.textContent));
    throw new Error(`${e.message}; dialogs ${JSON.stringify(portal.calls())}; notices ${JSON.stringify(toasts)}`);
  });
  const png = readFileSync(still);
  assert.equal(png.subarray(1, 4).toString('latin1'), 'PNG');
  assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [1080, 1080]);
  assert.equal(portal.calls().at(-1).options.current_name, 'Tulip-film.png');
  await shot('after-picture');
});
