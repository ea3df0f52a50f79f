import { describe, expect, it } from 'vitest';
import { rectPath } from '../../../document/testing/fixtures';
import { deleteAnchors } from './nodeEdits';
import { gapsAfterDelete, gapsAfterInsert, selectedRun, toggleGap } from './coverGaps';

const square = rectPath(0, 0, 10, 10);
const refs = (...idx: number[]) => idx.map((i) => ({ sub: 0, idx: i }));

describe('appliqué cover gaps in the node tool', () => {
  it('an anchor inserted on a segment shifts the gaps after it by one', () => {
    expect(
      gapsAfterInsert(
        [
          { sub: 0, from: 1, to: 2 },
          { sub: 0, from: 3, to: 0 },
          { sub: 1, from: 2, to: 3 },
        ],
        0,
        1,
      ),
    ).toEqual([
      { sub: 0, from: 1, to: 3 },
      { sub: 0, from: 4, to: 0 },
      { sub: 1, from: 2, to: 3 },
    ]);
  });

  it('deleting anchors moves later indices down and drops gaps that lose an end', () => {
    const after = deleteAnchors(square, refs(1));
    expect(
      gapsAfterDelete(
        [
          { sub: 0, from: 2, to: 3 },
          { sub: 0, from: 0, to: 1 },
        ],
        square,
        after,
        refs(1),
      ),
    ).toEqual([{ sub: 0, from: 1, to: 2 }]);
  });

  it.each([
    { name: 'two neighbours', idx: [1, 2], run: { sub: 0, from: 1, to: 2 } },
    { name: "a run over the ring's start", idx: [3, 0], run: { sub: 0, from: 3, to: 0 } },
    { name: 'anchors apart', idx: [0, 2], run: null },
    { name: 'one anchor', idx: [2], run: null },
    { name: 'every anchor', idx: [0, 1, 2, 3], run: null },
  ])('a selection of $name spans $run', ({ idx, run }) => {
    expect(selectedRun(square, refs(...idx))).toEqual(run);
  });

  it('toggling adds the gap, and a second time takes it away', () => {
    const run = { sub: 0, from: 1, to: 2 };
    expect(toggleGap(toggleGap([], run), run)).toEqual([]);
    expect(toggleGap([], run)).toEqual([run]);
  });
});
