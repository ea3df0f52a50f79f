import { beforeAll, describe, expect, it } from 'vitest';
import { object, rectPath, square, useTestEngine } from '../../document/testing/fixtures';
import { menuEntries, menuPlace, type MenuEntry } from './contextMenu';
import { sortDrop } from './fileDrop';
import { toolHarness } from './testing';

beforeAll(useTestEngine);

function services(h: ReturnType<typeof toolHarness>) {
  const toasts: string[] = [];
  return { toasts, s: { store: h.host.store, translate: (k: string, v?: Record<string, string | number>) => `${k}${v ? JSON.stringify(v) : ''}`, toast: (_: string, text: string) => toasts.push(text), fitSelection() {} } };
}
const entry = (list: (MenuEntry | null)[], key: string) => list.find((e) => e?.key === key)!;

describe('context menu and file drop', () => {
  it('split into parts from the menu: one undo step and its message; nothing to split says so', () => {
    const islands = object('i', { subpaths: [rectPath(0, 0, 5, 5).subpaths[0]!, rectPath(10, 0, 5, 5).subpaths[0]!] }, { name: 'Two' });
    const h = toolHarness('select', [islands, square('one', 30, 0)], { selection: ['i'] });
    const { toasts, s } = services(h);
    entry(menuEntries(h.machine, s), 'ctx.splitParts').run();
    expect(h.objects().map((o) => o.name)).toEqual(['Two 1', 'Two 2', 'one']);
    expect(h.steps()).toBe(1);
    h.host.store.setSelection(['one']);
    entry(menuEntries(h.machine, s), 'ctx.splitParts').run();
    expect(toasts).toEqual(['ctx.splitPartsDone{"n":2}', 'ctx.splitPartsNone']);
  });

  it('entries that need a selection are disabled without one; the node tool adds its node entries', () => {
    const h = toolHarness('select', [square('a', 0, 0)]);
    const list = menuEntries(h.machine, services(h).s);
    expect(['ctx.copy', 'ctx.delete', 'ctx.group'].map((k) => !!entry(list, k).disabled)).toEqual([true, true, true]);
    expect(entry(list, 'ctx.selectAll').disabled).toBe(false);
    const n = toolHarness('node', [square('a', 0, 0)], { selection: ['a'] });
    expect(menuEntries(n.machine, services(n).s)[0]!.key).toBe('ctx.toggleSmooth');
  });

  it.each([
    ['at the pointer', { x: 100, y: 100 }, { x: 100, y: 100 }],
    ['kept 6 px inside the right and bottom', { x: 790, y: 590 }, { x: 800 - 200 - 6, y: 600 - 300 - 6 }],
    ['kept 6 px inside the left and top', { x: -20, y: 2 }, { x: 6, y: 6 }],
  ])('the menu is placed %s', (_name, at, expected) => {
    expect(menuPlace(at, { w: 200, h: 300 }, { w: 800, h: 600 })).toEqual(expected);
  });

  it('a drop opens the known types (any case), skips companion inf files and names the rest', () => {
    const files = ['rose.KIV', 'logo.svg', 'run.dst', 'run.inf', 'notes.txt', 'README'].map((name) => ({ name }));
    const { open, unsupported } = sortDrop(files);
    expect(open.map((f) => f.name)).toEqual(['rose.KIV', 'logo.svg', 'run.dst']);
    expect(unsupported).toEqual(['notes.txt', 'README']);
  });
});
