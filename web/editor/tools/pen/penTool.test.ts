import { beforeAll, describe, expect, it } from 'vitest';
import { useTestEngine } from '../../../document/testing/fixtures';
import { SCALE, toolHarness } from '../testing';
import { get } from 'svelte/store';
import { draftUndo, routedRedo, routedUndo } from '../undoRouter';

beforeAll(useTestEngine);

const click = (h: ReturnType<typeof toolHarness>, x: number, y: number) => {
  h.down(x, y);
  h.up(x, y);
};

describe('pen tool', () => {
  it('clicks place corner anchors; a click on the first of three closes the path in one undo step', () => {
    const h = toolHarness('pen', [], { view: { snapEnabled: false } });
    click(h, 0, 0);
    click(h, 20, 0);
    click(h, 20, 20);
    expect(h.steps()).toBe(0);
    expect(h.host.busy).toBe(true);
    click(h, 0.5, 0.5);
    expect(h.steps()).toBe(1);
    const path = h.objects()[0]!.path;
    expect(path.subpaths[0]!.closed).toBe(true);
    expect(path.subpaths[0]!.anchors.map((a) => a.p)).toEqual([
      { x: 0, y: 0 },
      { x: 20, y: 0 },
      { x: 20, y: 20 },
    ]);
    expect(h.objects()[0]!.name).toBe('Path 1');
    expect(h.host.store.get().activeTool).toBe('select');
    expect(get(draftUndo)).toBeNull();
  });

  it('a click on the first anchor of a two-anchor draft adds a third anchor; Enter finishes open', () => {
    const h = toolHarness('pen', [], { view: { snapEnabled: false } });
    click(h, 0, 0);
    click(h, 20, 0);
    click(h, 0, 0);
    expect(h.steps()).toBe(0);
    expect(h.machine.keyDown({ key: 'Enter', shift: false, alt: false, add: false })).toBe(true);
    const sub = h.objects()[0]!.path.subpaths[0]!;
    expect(sub.closed).toBe(false);
    expect(sub.anchors).toHaveLength(3);
    expect(h.objects()[0]!.params.mode).toBe('running');
  });

  it('Enter with one anchor finishes nothing', () => {
    const h = toolHarness('pen', []);
    click(h, 0, 0);
    expect(h.machine.keyDown({ key: 'Enter', shift: false, alt: false, add: false })).toBe(false);
    expect(h.objects()).toHaveLength(0);
  });

  it('a drag past 4 px makes the anchor smooth with mirrored handles; 4 px or less keeps a corner', () => {
    const h = toolHarness('pen', [], { view: { snapEnabled: false } });
    h.down(0, 0);
    h.move(4 / SCALE, 0);
    h.up(4 / SCALE, 0);
    h.down(20, 0);
    h.move(25, 5);
    h.up(25, 5);
    h.machine.keyDown({ key: 'Enter', shift: false, alt: false, add: false });
    const [a, b] = h.objects()[0]!.path.subpaths[0]!.anchors;
    expect(a!.smooth).toBe(false);
    expect(b).toEqual({ p: { x: 20, y: 0 }, hIn: { x: 15, y: -5 }, hOut: { x: 25, y: 5 }, smooth: true });
  });

  it('while a draft exists, undo and redo step through its anchors, not the project; the last undo ends the draft', () => {
    const h = toolHarness('pen', [], { view: { snapEnabled: false } });
    click(h, 0, 0);
    click(h, 10, 0);
    expect(get(draftUndo)).toEqual({ canUndo: true, canRedo: false });
    routedUndo(h.host.store);
    expect(h.host.overlay.get().pen!.path.subpaths[0]!.anchors).toHaveLength(1);
    expect(get(draftUndo)).toEqual({ canUndo: true, canRedo: true });
    routedRedo(h.host.store);
    expect(h.host.overlay.get().pen!.path.subpaths[0]!.anchors).toHaveLength(2);
    routedUndo(h.host.store);
    routedUndo(h.host.store);
    expect(get(draftUndo)).toBeNull();
    expect(h.host.overlay.get().pen).toBeNull();
    expect(h.host.busy).toBe(false);
    expect(h.steps()).toBe(0);
  });

  it('Escape drops the draft', () => {
    const h = toolHarness('pen', []);
    click(h, 0, 0);
    click(h, 10, 0);
    h.machine.cancel();
    expect(h.host.overlay.get().pen).toBeNull();
    expect(get(draftUndo)).toBeNull();
    expect(h.objects()).toHaveLength(0);
  });
});
