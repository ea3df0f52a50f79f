import { describe, expect, it } from 'vitest';
import { createModifiers } from './modifiers';

describe('on-screen modifiers', () => {
  it.each([
    ['one tap: once; a gesture uses it up', [0], true, ['once', 'off']],
    ['two quick taps: locked, kept after the gesture', [0, 300], true, ['locked', 'locked']],
    ['two slow taps: off again', [0, 500], true, ['off', 'off']],
    ['a tap on a locked one turns it off', [0, 300, 2000], true, ['off', 'off']],
    ['a cancelled gesture keeps a once', [0], false, ['once', 'once']],
  ] as const)('%s', (_name, taps, ended, [afterTaps, afterGesture]) => {
    let now = 0;
    const m = createModifiers(() => now);
    for (const t of taps) {
      now = t;
      m.tap('shift');
    }
    expect(m.get().shift).toBe(afterTaps);
    if (ended) m.gestureEnded();
    expect(m.get().shift).toBe(afterGesture);
    expect(m.get().alt).toBe('off');
  });
});
