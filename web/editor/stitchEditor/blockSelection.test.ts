import { describe, expect, it } from 'vitest';
import { clickSelect, dropIndex, dropMove, swipeSelect } from './blockSelection';

const order = ['a', 'b', 'c', 'd', 'e'];

describe('block list selection and reordering', () => {
  it.each([
    { name: 'a click selects one', current: ['a', 'c'], anchor: 'a', id: 'd', mods: {}, selected: ['d'] },
    { name: 'Ctrl adds in list order', current: ['d'], anchor: 'd', id: 'b', mods: { toggle: true }, selected: ['b', 'd'] },
    { name: 'Ctrl removes', current: ['b', 'd'], anchor: 'd', id: 'b', mods: { toggle: true }, selected: ['d'] },
    { name: 'Shift selects the range from the anchor', current: ['d'], anchor: 'd', id: 'b', mods: { range: true }, selected: ['b', 'c', 'd'] },
    { name: 'Shift without an anchor selects one', current: [], anchor: null, id: 'b', mods: { range: true }, selected: ['b'] },
  ])('$name', ({ current, anchor, id, mods, selected }) => {
    expect(clickSelect(order, current, anchor, id, mods).selected).toEqual(selected);
  });

  it('a swipe adds the rows it passes to the right and removes them to the left', () => {
    expect(swipeSelect(order, ['e'], 3, 1, true)).toEqual(['b', 'c', 'd', 'e']);
    expect(swipeSelect(order, ['a', 'b', 'c', 'e'], 1, 2, false)).toEqual(['a', 'e']);
  });

  it('drops before the row whose upper half holds the pointer, moving a selected pair together', () => {
    const rows = [0, 1, 2, 3, 4].map((i) => ({ top: i * 30, bottom: i * 30 + 30 }));
    expect([dropIndex(rows, 5), dropIndex(rows, 20), dropIndex(rows, 200)]).toEqual([0, 1, 5]);
    expect(dropMove(order, ['b', 'd'], 3, 0)).toEqual({ kind: 'many', ids: ['b', 'd'], index: 0 });
    expect(dropMove(order, ['b'], 1, 4)).toEqual({ kind: 'one', from: 1, to: 3 });
    expect(dropMove(order, [], 1, 2)).toBeNull();
  });
});
