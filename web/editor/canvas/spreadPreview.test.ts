import { describe, expect, it } from 'vitest';
import { segmentSet } from '../render/rendererAutomation';
import { NO_DELTAS, shiftedSet, spreadDeltasOf, spreading } from './spreadPreview';

describe('spread preview offsets', () => {
  const base = segmentSet(
    [
      [0, 0, 1, 0],
      [1, 0, 2, 0],
      [5, 5, 6, 5],
    ],
    '#ff0000',
  );
  const set = {
    ...base,
    ranges: new Map([
      ['a', { start: 0, count: 2 }],
      ['b', { start: 2, count: 1 }],
    ]),
  };

  it("shift only the moved objects' segments, in a copy", () => {
    const copy = shiftedSet(
      set,
      new Map([
        ['b', { x: 10, y: -2 }],
        ['gone', { x: 1, y: 1 }],
      ]),
    );
    expect(Array.from(copy.segs)).toEqual([0, 0, 1, 0, 1, 0, 2, 0, 15, 3, 16, 3]);
    expect(set.segs[8]).toBe(5);
    expect(copy.cols).toBe(set.cols);
    expect(copy.ranges).toBe(set.ranges);
  });

  it('come from the spread session of the shown tab only; zero offsets are no preview', () => {
    const session = { kind: 'spread', tabId: 't1', plan: { units: [] }, percent: 0 } as never;
    expect(spreadDeltasOf(null, 't1')).toBe(NO_DELTAS);
    expect(spreadDeltasOf({ kind: 'linear', tabId: 't1' } as never, 't1')).toBe(NO_DELTAS);
    expect(spreadDeltasOf(session, 't2')).toBe(NO_DELTAS);
    expect(spreading(new Map([['a', { x: 0, y: 0 }]]))).toBe(false);
    expect(spreading(new Map([['a', { x: 0, y: 0.1 }]]))).toBe(true);
  });
});
