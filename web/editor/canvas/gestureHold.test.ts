import { expect, it } from 'vitest';
import { createGestureHold, WHEEL_HOLD_MS } from './gestureHold';

/** A hold on manual timers; `releases` counts the hand letting go. */
function harness() {
  let now = 0;
  let timers: { at: number; run: () => void }[] = [];
  const out = { releases: 0 };
  const hold = createGestureHold({
    released: () => void out.releases++,
    setTimer: (run, ms) => {
      const t = { at: now + ms, run };
      timers.push(t);
      return t;
    },
    clearTimer: (t) => void (timers = timers.filter((x) => x !== t)),
  });
  const wait = (ms: number) => {
    now += ms;
    for (const t of timers.filter((x) => x.at <= now)) {
      timers = timers.filter((x) => x !== t);
      t.run();
    }
  };
  return { hold, out, wait };
}

it('holds a wheel train through pauses shorter than its hold and lets go once it has stopped', () => {
  const { hold, out, wait } = harness();
  hold.wheel();
  wait(WHEEL_HOLD_MS - 1);
  hold.wheel();
  wait(WHEEL_HOLD_MS - 1);
  expect([hold.held(), out.releases]).toEqual([true, 0]);
  wait(1);
  expect([hold.held(), out.releases]).toEqual([false, 1]);
});

it('lets go only when neither a pointer nor a wheel train is held, and at once on a reset', () => {
  const { hold, out, wait } = harness();
  hold.press(1);
  hold.press(2);
  hold.wheel();
  hold.lift(1);
  wait(WHEEL_HOLD_MS);
  expect([hold.held(), out.releases]).toEqual([true, 0]);
  hold.lift(2);
  expect([hold.held(), out.releases]).toEqual([false, 1]);
  hold.press(3);
  hold.wheel();
  hold.reset();
  wait(WHEEL_HOLD_MS);
  expect([hold.held(), out.releases]).toEqual([false, 2]);
});
