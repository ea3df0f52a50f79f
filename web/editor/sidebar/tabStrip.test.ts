import { describe, expect, it } from 'vitest';
import { isSecondPress, renamedTo, stripTabs, tabDrop } from './tabStrip';

describe('the tab strip', () => {
  it('shows project tabs first, then stitch files, marking the shown one of either kind', () => {
    const tabs = stripTabs([{ id: 'p1', name: 'Rose', dirty: true }], [{ id: 's1', name: 'rose.dst', dirty: false }], { kind: 'stitch', id: 's1' });
    expect(tabs.map((t) => [t.kind, t.id, t.active])).toEqual([
      ['project', 'p1', false],
      ['stitch', 's1', true],
    ]);
  });

  it('keeps the old name for a blank one and trims the rest', () => {
    expect([renamedTo('   '), renamedTo(''), renamedTo('  Rose ')]).toEqual([null, null, 'Rose']);
  });

  it('starts renaming on a second press of the same tab within 800 ms', () => {
    const last = { id: 'a', at: 1000 };
    expect([isSecondPress(last, 'a', 1800), isSecondPress(last, 'a', 1801), isSecondPress(last, 'b', 1100), isSecondPress(null, 'a', 1000)]).toEqual([
      true,
      false,
      false,
      false,
    ]);
  });

  it.each([
    ['left half of the first tab', 'c', 10, { beforeId: 'a', markerId: 'a', side: 'before' }],
    ['right half of the second tab', 'a', 180, { beforeId: 'c', markerId: 'b', side: 'after' }],
    ['right half of the last tab', 'a', 290, { beforeId: null, markerId: 'c', side: 'after' }],
    ['past the end', 'a', 900, { beforeId: null, markerId: 'c', side: 'after' }],
    ['on itself', 'b', 150, null],
  ])('drops a tab on the %s', (_name, dragged, x, expected) => {
    const tabs = [
      { id: 'a', left: 0, width: 100 },
      { id: 'b', left: 100, width: 100 },
      { id: 'c', left: 200, width: 100 },
    ];
    expect(tabDrop(dragged as string, x as number, tabs)).toEqual(expected);
  });
});
