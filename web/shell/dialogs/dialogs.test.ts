// @vitest-environment happy-dom
// The dialog stack's focus rules, the shortcut overview's groups and the hoop rules.
import { describe, expect, it } from 'vitest';
import { bandSweep, dialAngle, nearerHand } from './angleDial';
import { closeDialogEntry, isTabKey, isTopDialog, nextFocus, openDialogEntry } from '../../editor/controls/dialogStack';
import { hoopDisplayName, typedHoop, withoutHoop } from '../../document/hoops';
import { fileSizeText, fileTimeText } from './fileSizes';
import { shortcutGroups } from './shortcutGroups';
import { quiltLengths, testMatrixObjects } from './testMatrix';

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

  it('cycles Tab inside the dialog past disabled and tabindex -1 buttons, and does nothing without focusable elements', () => {
    document.body.innerHTML =
      '<div id="d"><input id="x"><button id="y">y</button><button disabled>z</button><button tabindex="-1">✓</button></div><div id="e"></div>';
    // happy-dom lays nothing out, so every element counts as shown.
    const d = document.getElementById('d')!;
    Object.defineProperty(HTMLElement.prototype, 'getClientRects', { configurable: true, value: () => [{}] });
    expect(nextFocus(d, document.getElementById('y'), false)?.id).toBe('x');
    expect(nextFocus(d, document.getElementById('x'), true)?.id).toBe('y');
    expect(nextFocus(document.getElementById('e')!, null, false)).toBeNull();
  });

  it('takes Shift+Tab as WebKitGTK sends it (key "Unidentified", code "Tab") for the focus trap', () => {
    const cases: [Pick<KeyboardEvent, 'key' | 'code'>, boolean][] = [
      [{ key: 'Tab', code: 'Tab' }, true],
      [{ key: 'Unidentified', code: 'Tab' }, true],
      [{ key: 'Unidentified', code: 'KeyQ' }, false],
    ];
    for (const [event, trapped] of cases) expect(isTabKey(event), JSON.stringify(event)).toBe(trapped);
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

describe('the bad-angle dial', () => {
  const at = (deg: number) => [Math.cos((deg * Math.PI) / 180) * 40, Math.sin((deg * Math.PI) / 180) * 40] as const;
  it.each([
    [2, 0],
    [178, 0],
    [183, 5],
    [-30, 150],
    [92, 90],
  ])('a press at %s° lands on %s°', (deg, expected) => expect(dialAngle(...at(deg))).toBe(expected));

  it('grabs the nearer hand, "from" on a tie, modulo 180', () => {
    expect(nearerHand(90, 0, 180)).toBe('from');
    expect(nearerHand(170, 10, 120)).toBe('from');
    expect(nearerHand(100, 10, 120)).toBe('to');
    expect([bandSweep(30, 60), bandSweep(150, 20), bandSweep(20, 260)]).toEqual([30, 50, 60]);
  });
});

describe('the test matrix', () => {
  const names = { pattern: 'Standard', number: (n: number, d?: number) => (d === undefined ? String(n) : n.toFixed(d)) };
  it('lays nine 15 mm squares 2 mm apart, columns by length and rows by spacing', () => {
    let n = 0;
    const objects = testMatrixObjects(
      { mode: 'fill', pattern: 'standard', lengths: [2, 3, 4], rows: [0.2, 0.3, 0.4] },
      [{ id: 'c', hex: '#000', name: 'c' }],
      names,
      () => `o${n++}`,
    );
    expect(objects).toHaveLength(9);
    expect(objects[5]!.name).toBe('Standard 4 / 0.30');
    expect(objects[5]!.params).toMatchObject({ mode: 'fill', maxStitchLenMm: 4, spacingMm: 0.3, underlay: 'zigzag' });
    expect(objects[5]!.path.subpaths[0]!.anchors.map((a) => a.p)).toEqual([
      { x: 9.5, y: -7.5 },
      { x: 24.5, y: -7.5 },
      { x: 24.5, y: 7.5 },
      { x: 9.5, y: 7.5 },
    ]);
    // The densest spacing is the top row, where y is smallest.
    const rowOf = (spacing: number) => objects.filter((o) => (o.params as { spacingMm: number }).spacingMm === spacing);
    const top = (spacing: number) => Math.max(...rowOf(spacing).map((o) => o.path.subpaths[0]!.anchors[2]!.p.y));
    expect(top(0.2)).toBeLessThan(top(0.3));
    expect(top(0.3)).toBeLessThan(top(0.4));
  });

  it('lowers lengths above 5 mm for quilting', () => expect(quiltLengths([2, 6, 7])).toEqual([2, 5, 5]));
});

describe('the Files dialog', () => {
  const fmt = (n: number, d: number) => n.toFixed(d);
  it.each([
    [1_048_575, '1024 kB'],
    [1_048_576, '1.0 MB'],
    [10, '1 kB'],
  ])('shows %s bytes as %s', (bytes, text) => expect(fileSizeText(bytes, fmt)).toBe(text));

  it('shows no time for a modification time of 0', () => expect(fileTimeText(0, 'en')).toBe(''));
});
