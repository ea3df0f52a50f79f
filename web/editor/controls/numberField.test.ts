import { afterEach, describe, expect, it, vi } from 'vitest';
import { committed, decimalSeparatorOf, parseNumber, ScrubGesture, swallowClicks } from './numberField';

const range = { value: 1, min: 0, max: 3, step: 0.1, digits: 1 };

/** Presses at (0, 0) at time 0, then runs the moves [x, y, t]. */
function run(moves: [number, number, number][], r = range) {
  const g = new ScrubGesture(r);
  g.press(0, 0, 0);
  for (const [x, y, t] of moves) g.move(x, y, t);
  return g;
}

describe('scrubbing a number field', () => {
  it.each([
    {
      name: '30 px right after the hold adds 0.5',
      moves: [
        [3, 0, 250],
        [30, 0, 300],
      ],
      outcome: { kind: 'commit', value: 1.5 },
    },
    {
      name: 'dragging left past the minimum clamps',
      moves: [
        [-3, 0, 250],
        [-300, 0, 300],
      ],
      outcome: { kind: 'commit', value: 0 },
    },
    { name: 'a press released within 220 ms without moving is a tap', moves: [[1, 1, 100]], outcome: { kind: 'tap' } },
    {
      name: 'a vertical swipe before the hold changes nothing',
      moves: [
        [2, 20, 50],
        [40, 20, 300],
      ],
      outcome: { kind: 'none' },
    },
    { name: 'moving sideways before the hold does not scrub', moves: [[30, 0, 100]], outcome: { kind: 'none' } },
    {
      name: 'a hold and back to the start commits nothing',
      moves: [
        [30, 0, 300],
        [0, 0, 320],
      ],
      outcome: { kind: 'none' },
    },
  ] as { name: string; moves: [number, number, number][]; outcome: unknown }[])('$name', ({ moves, outcome }) => {
    expect(run(moves).release()).toEqual(outcome);
  });

  it('steps by one shown digit when the step is finer than the digits', () => {
    expect(
      run(
        [
          [3, 0, 250],
          [12, 0, 300],
        ],
        { value: 1, min: 0, max: 5, step: 0.01, digits: 1 },
      ).value,
    ).toBe(1.2);
  });

  it('cancelling restores the value, commits nothing and swallows the release', () => {
    const g = run([
      [3, 0, 250],
      [60, 0, 300],
    ]);
    expect(g.value).toBe(2);
    g.cancel();
    expect(g.value).toBe(1);
    expect(g.release()).toEqual({ kind: 'none' });
    expect(g.swallowAfter).toBe(true);
    expect(run([[1, 0, 100]]).swallowAfter).toBe(false);
  });
});

describe('swallowing the clicks after a gesture', () => {
  afterEach(() => vi.useRealTimers());
  it('swallows the next mouse down, up and click within 450 ms, and nothing after', () => {
    vi.useFakeTimers();
    // On the window the swallowing listener captures before any element's; here it is simply registered first.
    const target = new EventTarget();
    const seen: string[] = [];
    swallowClicks(target);
    for (const type of ['mousedown', 'mouseup', 'click']) target.addEventListener(type, () => seen.push(type));
    for (const type of ['mousedown', 'mouseup', 'click', 'click']) target.dispatchEvent(new Event(type));
    expect(seen).toEqual(['click']);
    swallowClicks(target);
    vi.advanceTimersByTime(451);
    target.dispatchEvent(new Event('mousedown'));
    expect(seen).toEqual(['click', 'mousedown']);
  });
});

describe('typed numbers', () => {
  const german = (v: number, digits: number) => new Intl.NumberFormat('de-DE', { maximumFractionDigits: digits }).format(v);
  it.each([
    { text: '1,5', separator: ',', expected: 1.5 },
    { text: ' 2.25 ', separator: ',', expected: 2.25 },
    { text: '−3', separator: '.', expected: -3 },
    { text: 'abc', separator: '.', expected: null },
    { text: '', separator: '.', expected: null },
    { text: '1,5', separator: '.', expected: null },
  ])('"$text" with "$separator" reads $expected', ({ text, separator, expected }) => {
    expect(parseNumber(text, separator)).toBe(expected);
  });
  it('takes the separator from the interface formatter', () => {
    expect(decimalSeparatorOf(german)).toBe(',');
  });
  it.each([
    [9, 0, 3, 3],
    [-1, 0, 3, 0],
    [1.23456, 0, 3, 1.235],
  ])('commits %d clamped to %d..%d as %d', (v, min, max, expected) => {
    expect(committed(v, min, max)).toBe(expected);
  });
});
