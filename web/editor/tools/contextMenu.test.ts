import { beforeAll, describe, expect, it } from 'vitest';
import { line, object, projectWith, rectPath, square, useTestEngine } from '../../document/testing/fixtures';
import { menuEntries, menuPlace, menuTarget, type MenuEntry } from './contextMenu';
import { sortDrop } from './fileDrop';
import { toolHarness } from './testing';

beforeAll(useTestEngine);

function services(h: ReturnType<typeof toolHarness>) {
  const toasts: string[] = [];
  const asked: string[] = [];
  return {
    toasts,
    asked,
    s: {
      store: h.host.store,
      translate: (k: string, v?: Record<string, string | number>) => `${k}${v ? JSON.stringify(v) : ''}`,
      toast: (_: string, text: string) => toasts.push(text),
      fitSelection() {},
      rename: (id: string) => asked.push(`rename ${id}`),
      openGrid: () => asked.push('grid'),
    },
  };
}
const entry = (list: (MenuEntry | null)[], key: string) => list.find((e) => e?.key === key)!;

describe('context menu and file drop', () => {
  it('split into parts from the menu: one undo step and its message; disabled while nothing selected can split', () => {
    const islands = object('i', { subpaths: [rectPath(0, 0, 5, 5).subpaths[0]!, rectPath(10, 0, 5, 5).subpaths[0]!] }, { name: 'Two' });
    const h = toolHarness('select', [islands, square('one', 30, 0)], { selection: ['i'] });
    const { toasts, s } = services(h);
    entry(menuEntries(h.machine, s), 'ctx.splitParts').run();
    expect(h.objects().map((o) => o.name)).toEqual(['Two 1', 'Two 2', 'one']);
    expect(h.steps()).toBe(1);
    expect(toasts).toEqual(['ctx.splitPartsDone{"n":2}']);
    h.host.store.setSelection(['one']);
    expect(entry(menuEntries(h.machine, s), 'ctx.splitParts').disabled).toBe(true);
  });

  it('entries that need a selection are disabled without one; the node tool adds its node entries', () => {
    const h = toolHarness('select', [square('a', 0, 0)]);
    const list = menuEntries(h.machine, services(h).s);
    expect(['ctx.copy', 'ctx.delete', 'ctx.group'].map((k) => !!entry(list, k).disabled)).toEqual([true, true, true]);
    expect(entry(list, 'ctx.selectAll').disabled).toBe(false);
    const n = toolHarness('node', [square('a', 0, 0)], { selection: ['a'] });
    expect(menuEntries(n.machine, services(n).s)[0]!.key).toBe('ctx.toggleSmooth');
  });

  it('rename and grid ask the editor; redwork is dissolved into its lines in one step', () => {
    const lines = [
      line('l1', [
        { x: 0, y: 0 },
        { x: 10, y: 0 },
      ]),
      line('l2', [
        { x: 0, y: 5 },
        { x: 10, y: 5 },
      ]),
    ];
    const h = toolHarness('select', lines, { selection: ['l1', 'l2'] });
    const { asked, s } = services(h);
    expect(entry(menuEntries(h.machine, s), 'ctx.rename').disabled).toBe(true);
    expect(entry(menuEntries(h.machine, s), 'redwork.dissolve').disabled).toBe(true);
    entry(menuEntries(h.machine, s), 'grid.menu').run();
    h.host.store.createRedwork(['l1', 'l2'], { name: 'Redwork', gapMm: 0.4, stitchLenMm: 2.5 });
    const redwork = h.objects()[0]!.id;
    entry(menuEntries(h.machine, s), 'ctx.rename').run();
    expect(asked).toEqual(['grid', `rename ${redwork}`]);
    entry(menuEntries(h.machine, s), 'redwork.dissolve').run();
    expect(h.objects()).toHaveLength(2);
    expect(h.steps()).toBe(2);
  });

  it('the node tool sets the start at its one selected anchor; the image alone offers to be centred', () => {
    const n = toolHarness('node', [square('a', 0, 0)], { selection: ['a'] });
    n.down(10, 0);
    n.up(10, 0);
    entry(menuEntries(n.machine, services(n).s), 'ctx.setStart').run();
    expect(n.objects()[0]!.path.subpaths[0]!.anchors[0]!.p).toEqual({ x: 10, y: 0 });
    const image = { dataUrl: 'data:image/png;base64,', xMm: 5, yMm: 5, widthMm: 20, heightMm: 10, opacity: 1, visible: true };
    const h = toolHarness('select', [], { project: { image } });
    h.host.store.selectImage();
    const list = menuEntries(h.machine, services(h).s);
    expect(list.map((e) => e?.key)).toEqual(['ctx.centerImage']);
    list[0]!.run();
    expect(h.host.store.get().project.image).toMatchObject({ xMm: -10, yMm: -5 });
  });

  const image = { dataUrl: 'data:image/png;base64,', xMm: -40, yMm: -40, widthMm: 80, heightMm: 80, opacity: 1, visible: true };
  const onImage = projectWith([square('a', 0, 0)], { image });
  it.each([
    ['the object under the pointer', [], { x: 5, y: 5 }, { object: 'a' }],
    ['nothing new for an object selected already', ['a'], { x: 5, y: 5 }, null],
    ['the image on empty stage inside it', ['a'], { x: -30, y: -30 }, 'image'],
    ['nothing outside the image', [], { x: -50, y: 0 }, null],
  ])('a right click selects %s', (_name, selection, p, target) => {
    expect(menuTarget(onImage, selection, p, 0.5)).toEqual(target);
    expect(menuTarget({ ...onImage, image: { ...image, visible: false } }, selection, { x: -30, y: -30 }, 0.5)).toBeNull();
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
