// What the canvas tools' end-to-end tests do in the window: run page code,
// read the design back through the canvas hook, turn design millimetres into
// window pixels and drive the mouse and keys with WebDriver actions.
//
//   const t = toolsDriver(session, frame);
//   await t.gesture([await t.px(0, 0), await t.px(10, 5)], { keys: [SHIFT] });
import { isolatedEnvironment, launch, until } from './harness.mjs';

export const SHIFT = '\uE008';
export const ALT = '\uE00A';
export const CTRL = '\uE009';

/** Presses Ctrl with `key` in the window, as a user's shortcut. */
export const ctrlChord = (session, key) =>
  session.client.performActions([
    {
      type: 'key',
      id: 'keys',
      actions: [
        { type: 'keyDown', value: CTRL },
        { type: 'keyDown', value: key },
        { type: 'keyUp', value: key },
        { type: 'keyUp', value: CTRL },
      ],
    },
  ]);

export function toolsDriver(session, frame) {
  const page = (expr, ...args) =>
    session.script(
      `const done = arguments[arguments.length - 1];
  Promise.resolve((${expr})(...Array.from(arguments).slice(0, -1))).then(done, (e) => done({ error: String(e && e.message || e) }));`,
      ...args,
    );
  const view = () => page('() => tessalineCanvas.view()');
  /** Window pixels of a design point (the view is not rotated). */
  async function px(x, y) {
    const v = (await view()).viewport;
    return { x: Math.round(frame.x + x * v.scale + v.tx), y: Math.round(frame.y + y * v.scale + v.ty) };
  }
  /** Presses at the first point, moves through the others in steps, releases at the last; `keys` are held throughout. */
  async function gesture(points, { keys = [], release = true } = {}) {
    const [first, ...rest] = points;
    const moves = [];
    for (let i = 0; i < rest.length; i++) {
      const a = i === 0 ? first : rest[i - 1];
      const b = rest[i];
      for (let k = 1; k <= 4; k++)
        moves.push({
          type: 'pointerMove',
          origin: 'viewport',
          duration: 16,
          x: Math.round(a.x + ((b.x - a.x) * k) / 4),
          y: Math.round(a.y + ((b.y - a.y) * k) / 4),
        });
    }
    const pointer = [{ type: 'pointerMove', x: first.x, y: first.y, origin: 'viewport', duration: 0 }, { type: 'pointerDown', button: 0 }, ...moves];
    if (release) pointer.push({ type: 'pointerUp', button: 0 });
    const keyActions = [...keys.map((value) => ({ type: 'keyDown', value }))];
    while (keyActions.length < pointer.length) keyActions.push({ type: 'pause', duration: 0 });
    if (release) for (const value of keys) keyActions.push({ type: 'keyUp', value });
    pointer.push(...keys.map(() => ({ type: 'pause', duration: 0 })));
    await session.client.performActions([
      { type: 'key', id: 'keys', actions: keyActions },
      { type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: pointer },
    ]);
    if (release) await session.client.releaseActions();
  }
  /** Releases the mouse button a gesture left held. */
  async function release() {
    await session.client.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerUp', button: 0 }] }]);
    await session.client.releaseActions();
  }
  /** Holds the primary button on a point for `ms`, then releases it. */
  async function hold(p, ms) {
    await session.client.performActions([
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', x: p.x, y: p.y, origin: 'viewport', duration: 0 },
          { type: 'pointerDown', button: 0 },
          { type: 'pause', duration: ms },
          { type: 'pointerUp', button: 0 },
        ],
      },
    ]);
    await session.client.releaseActions();
  }
  async function press(...values) {
    const down = values.map((value) => ({ type: 'keyDown', value }));
    const up = [...values].reverse().map((value) => ({ type: 'keyUp', value }));
    await session.client.performActions([{ type: 'key', id: 'keys', actions: [...down, ...up] }]);
  }
  /** The centre of the first element the selector finds, in window pixels, or null. */
  const centreOf = (selector) =>
    session.script(
      `const e = document.querySelector(arguments[0]); const r = e && e.getBoundingClientRect(); arguments[1](r && { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) })`,
      selector,
    );
  async function clickOn(selector) {
    const el = await session.client.findElement('css selector', selector);
    await session.client.elementClick(Object.values(el)[0]);
  }
  return {
    page,
    view,
    px,
    gesture,
    release,
    hold,
    press,
    centreOf,
    clickOn,
    designNow: () => page('() => tessalineCanvas.design()'),
    mmPerPx: async () => 1 / (await view()).viewport.scale,
    undo: () => press(CTRL, 'z'),
    count: (selector) => session.script('arguments[1](document.querySelectorAll(arguments[0]).length)', selector),
  };
}

/** Waits for the canvas, loads the design with live stitch calculation off, and answers a driver for the canvas frame. */
export async function canvasDriver(session, design) {
  const t = toolsDriver(session, { x: 0, y: 0 });
  await until(
    'the canvas hook',
    () => session.script(`arguments[0](!!globalThis.tessalineCanvas && !!document.querySelector('[data-testid="canvas-editor"]'))`),
    40000,
  );
  await t.page('(p) => tessalineCanvas.load(p)', design);
  await t.page('() => tessalineCanvas.setLiveCalc(false)');
  const frame = await session.script(
    `const r = document.querySelector('.lq-canvas-frame').getBoundingClientRect(); arguments[0]({ x: r.left, y: r.top, w: r.width, h: r.height });`,
  );
  return toolsDriver(session, frame);
}

/**
 * A canvas test file's start: an environment of its own, the application with
 * the terms accepted, and `design` on its canvas. Answers {isolated, session, t}.
 *
 *   before(async () => ({ isolated, session, t } = await openCanvasSession(design)));
 *   after(() => closeCanvasSession({ isolated, session }));
 */
export async function openCanvasSession(design) {
  const isolated = isolatedEnvironment();
  const session = await launch({ env: isolated.env, termsAccepted: true });
  return { isolated, session, t: await canvasDriver(session, design) };
}

export async function closeCanvasSession({ isolated, session }) {
  await session?.close().catch(() => {});
  isolated?.remove();
}
