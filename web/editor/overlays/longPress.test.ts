import { describe, expect, it } from 'vitest';
import { HOLD_MS, LongPress } from './longPress';

/** A clock the test advances by hand. */
function fakeTimers() {
  let now = 0;
  const pending = new Map<number, { at: number; run: () => void }>();
  let next = 1;
  return {
    set: (run: () => void, ms: number) => (pending.set(next, { at: now + ms, run }), next++),
    clear: (h: unknown) => void pending.delete(h as number),
    advance(ms: number) {
      now += ms;
      for (const [h, t] of [...pending]) if (t.at <= now) (pending.delete(h), t.run());
    },
  };
}

function press(enabled = () => true) {
  const clock = fakeTimers();
  const calls: string[] = [];
  const lp = new LongPress({ onTap: () => calls.push('tap'), onHold: () => calls.push('hold'), enabled }, clock);
  return { lp, clock, calls };
}

describe('long press', () => {
  it.each([
    { name: 'released before 600 ms is a tap', run: (p: ReturnType<typeof press>) => (p.clock.advance(HOLD_MS - 1), p.lp.release()), tap: true, calls: [] },
    {
      name: 'held 600 ms runs the hold and swallows the click',
      run: (p: ReturnType<typeof press>) => (p.clock.advance(HOLD_MS), p.lp.release()),
      tap: false,
      calls: ['hold'],
      swallow: true,
    },
    {
      name: 'moving 8 px keeps the press',
      run: (p: ReturnType<typeof press>) => (p.lp.move(108, 100), p.clock.advance(HOLD_MS), p.lp.release()),
      tap: false,
      calls: ['hold'],
      swallow: true,
    },
    {
      name: 'moving over 8 px cancels it',
      run: (p: ReturnType<typeof press>) => (p.lp.move(106, 106), p.clock.advance(HOLD_MS), p.lp.release()),
      tap: false,
      calls: [],
    },
    {
      name: 'a cancel (blur, lost pointer) drops it',
      run: (p: ReturnType<typeof press>) => (p.lp.cancel(), p.clock.advance(HOLD_MS), p.lp.release()),
      tap: false,
      calls: [],
    },
  ])('$name', ({ run, tap, calls, swallow }) => {
    const p = press();
    p.lp.press(100, 100);
    expect(run(p)).toBe(tap);
    expect(p.calls).toEqual(calls);
    expect(p.lp.swallowClick).toBe(!!swallow);
  });

  it('does nothing when the control was disabled by the time the hold is due', () => {
    let on = true;
    const p = press(() => on);
    p.lp.press(0, 0);
    on = false;
    p.clock.advance(HOLD_MS);
    expect(p.calls).toEqual([]);
    expect(p.lp.swallowClick).toBe(false);
  });
});

describe('the stage hold menu', () => {
  it('opens after 550 ms and gives up beyond 5 px', () => {
    const clock = fakeTimers();
    const calls: string[] = [];
    const lp = new LongPress({ onTap: () => calls.push('tap'), onHold: () => calls.push('hold') }, clock, () => true, { ms: 550, slopPx: 5 });
    lp.press(0, 0);
    clock.advance(550);
    lp.press(0, 0);
    lp.move(4, 3);
    clock.advance(549);
    lp.move(6, 0);
    clock.advance(10);
    expect(calls).toEqual(['hold']);
  });
});
