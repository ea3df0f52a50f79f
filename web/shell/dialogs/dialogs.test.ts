// @vitest-environment happy-dom
// The dialog stack's focus rules, the shortcut overview's groups and the hoop rules.
import { describe, expect, it } from 'vitest';
import { closeDialogEntry, isTopDialog, nextFocus, openDialogEntry } from './dialogStack';
import { hoopDisplayName, typedHoop, withoutHoop } from './hoops';
import { shortcutGroups } from './shortcutGroups';

describe('the dialog stack', () => {
  it('lets only the upper of two dialogs handle keys and gives the lower one its focus back', () => {
    document.body.innerHTML = '<div id="a"><button id="in-a">a</button></div><div id="b"><button>b</button></div>';
    const inA = document.getElementById('in-a')!;
    const lower = openDialogEntry(document.getElementById('a')!, document.body);
    inA.focus();
    const upper = openDialogEntry(document.getElementById('b')!);
    expect([isTopDialog(upper), isTopDialog(lower)]).toEqual([true, false]);
    closeDialogEntry(upper);
    expect(isTopDialog(lower)).toBe(true);
    expect(document.activeElement).toBe(inA);
    closeDialogEntry(lower);
  });

  it('cycles Tab inside the dialog and does nothing without focusable elements', () => {
    document.body.innerHTML = '<div id="d"><input id="x"><button id="y">y</button><button disabled>z</button></div><div id="e"></div>';
    // happy-dom lays nothing out, so every element counts as shown.
    const d = document.getElementById('d')!;
    Object.defineProperty(HTMLElement.prototype, 'getClientRects', { configurable: true, value: () => [{}] });
    expect(nextFocus(d, document.getElementById('y'), false)?.id).toBe('x');
    expect(nextFocus(d, document.getElementById('x'), true)?.id).toBe('y');
    expect(nextFocus(document.getElementById('e')!, null, false)).toBeNull();
  });
});

describe('shortcutGroups', () => {
  const t = (k: string) => (k === 'shortcuts.mod' ? 'Ctrl' : k);
  it('lists the gestures on touch devices only', () => {
    expect(shortcutGroups(false, t).map((g) => g.title)).toEqual(['shortcuts.group.edit', 'shortcuts.group.tools', 'shortcuts.group.view']);
    expect(shortcutGroups(true, t)[0]!.title).toBe('shortcuts.group.gestures');
    expect(shortcutGroups(false, t)[0]!.rows[0]).toEqual({ keys: 'Ctrl+S', meaning: 'shortcuts.save' });
  });
});

describe('hoops', () => {
  const a = { name: 'A', widthMm: 100, heightMm: 100 };
  const b = { name: 'B', widthMm: 130, heightMm: 180 };
  it.each([
    ['bernette S (100 × 100 mm)', '100 × 100 mm (bernette S)'],
    ['Quilt', 'Quilt'],
    ['(100 × 100 mm)', '(100 × 100 mm)'],
  ])('shows %s as %s', (name, shown) => expect(hoopDisplayName(name)).toBe(shown));

  it('names and rounds a typed hoop, and refuses sizes of 0', () => {
    expect(typedHoop('Quilt', 200.4, 199.6)).toEqual({ name: 'Quilt (200 × 200 mm)', widthMm: 200, heightMm: 200 });
    expect(typedHoop('  ', 130, 180)?.name).toBe('130 × 180 mm');
    expect(typedHoop('x', 0.4, 100)).toBeNull();
  });

  it('makes the first remaining hoop the default when the default is removed', () => {
    expect(withoutHoop([a, b], 0, a)).toEqual({ hoops: [b], defaultHoop: b });
    expect(withoutHoop([a, b], 1, a)).toEqual({ hoops: [a], defaultHoop: a });
  });
});
