// WebDriver's Take Screenshot on a page that has stopped painting: it answers
// within a few seconds and shows the page as it is now. The command waits for
// the view's next presentation update; under Xvfb, WebKit with its DMA-BUF
// renderer or its compositing turned off never completes one on a still page,
// so a shell that forced either would leave every screenshot unanswered.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { isolatedEnvironment, launch, screenshot, until } from './harness.mjs';
import { decodePng } from './png.mjs';

let isolated, session;

before(async () => {
  isolated = isolatedEnvironment();
  session = await launch({ env: isolated.env, termsAccepted: true });
});

after(async () => {
  await session?.close().catch(() => {});
  isolated?.remove();
});

/**
 * Waits until the page has painted its last change, nothing on it moves (no
 * animation, no caret) and its thread is idle (short timers fire on time, so
 * start-up work still running cannot be what delays the screenshot), then
 * lets it stand still for `ms`.
 */
async function stillFor(ms) {
  await session.page(`() => {
    document.activeElement?.blur();
    return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  }`);
  await until(
    'an idle page without running animations',
    () =>
      session.page(`async () => {
    if (document.getAnimations().length > 0 || !performance.getEntriesByName('tessaline:interactive').length) return false;
    for (let i = 0; i < 3; i++) {
      const start = performance.now();
      await new Promise((r) => setTimeout(r, 100));
      if (performance.now() - start > 150) return false;
    }
    return true;
  }`),
    60_000,
  );
  await new Promise((r) => setTimeout(r, ms));
}

/** A screenshot taken on the still page: its picture and how long the command took. */
async function timedShot(name) {
  const start = Date.now();
  const png = await screenshot(session, name);
  return { ...decodePng(png), ms: Date.now() - start };
}

test('a still page answers Take Screenshot at once, twice running, and each picture shows the page as it is', async () => {
  const view = await session.page(`() => {
    const mark = Object.assign(document.createElement('div'), { id: 'e2e-mark' });
    Object.assign(mark.style, { position: 'fixed', left: '40px', top: '40px', width: '40px', height: '40px',
      background: 'rgb(255, 0, 255)', zIndex: '2147483647' });
    document.body.append(mark);
    return { width: innerWidth, height: innerHeight, ratio: devicePixelRatio };
  }`);
  const at = Math.round(60 * view.ratio);

  await stillFor(1500);
  const marked = await timedShot('screenshot-still-marked');
  assert.ok(marked.ms < 5000, `the first screenshot took ${marked.ms} ms`);
  assert.deepEqual([marked.width, marked.height], [Math.round(view.width * view.ratio), Math.round(view.height * view.ratio)]);
  assert.deepEqual(marked.rgb(at, at), [255, 0, 255]);

  // The mark gone and the page still again: the next picture is new, not the last one kept.
  await session.page(`() => document.getElementById('e2e-mark').remove()`);
  await stillFor(1500);
  const plain = await timedShot('screenshot-still-plain');
  assert.ok(plain.ms < 5000, `the second screenshot took ${plain.ms} ms`);
  assert.notDeepEqual(plain.rgb(at, at), [255, 0, 255]);
});
