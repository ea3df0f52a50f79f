import { beforeAll, describe, expect, it } from 'vitest';
import { pathBounds } from '../../../document/paths/paths';
import { line, square, useTestEngine } from '../../../document/testing/fixtures';
import { SCALE, toolHarness } from '../testing';
import { limitFactor, scaleFactors } from './scaleFactors';

beforeAll(useTestEngine);

const boundsOfId = (h: ReturnType<typeof toolHarness>, id: string) => pathBounds(h.objects().find((o) => o.id === id)!.path);

describe('select tool: presses, thresholds and moves', () => {
  it('a press and release under 5 px adds no undo step; past 5 px it moves in one step', () => {
    const h = toolHarness('select', [square('a', 0, 0)]);
    h.down(5, 5);
    expect(h.machine.path).toBe('select.pointing');
    h.move(5 + 4.9 / SCALE, 5);
    expect(h.machine.path).toBe('select.pointing');
    h.up(5 + 4.9 / SCALE, 5);
    expect(h.steps()).toBe(0);
    expect(h.host.store.get().selection).toEqual(['a']);

    h.down(5, 5);
    h.move(5 + 6 / SCALE, 5);
    expect(h.machine.path).toBe('select.moving');
    h.move(25, 5);
    h.up(25, 5);
    expect(h.machine.path).toBe('select.idle');
    expect(h.steps()).toBe(1);
    expect(boundsOfId(h, 'a').minX).toBeCloseTo(20);
  });

  it('a press on a member of a selected group keeps the group; a release without moving selects the member alone', () => {
    const h = toolHarness('select', [square('a', 0, 0, 10, { groupId: 'g' }), square('b', 20, 0, 10, { groupId: 'g' })]);
    h.down(5, 5);
    expect(h.host.store.get().selection).toEqual(['a', 'b']);
    h.up(5, 5);
    expect(h.host.store.get().selection).toEqual(['a']);
    expect(h.steps()).toBe(0);
  });

  it('Alt-drag leaves the selection in place and adds a copy at the drop point', () => {
    const h = toolHarness('select', [square('a', 0, 0)], { selection: ['a'] });
    h.drag({ x: 5, y: 5 }, { x: 35, y: 25 }, { alt: true });
    expect(h.steps()).toBe(1);
    expect(h.objects()).toHaveLength(2);
    expect(boundsOfId(h, 'a').minX).toBe(0);
    const copy = h.objects().find((o) => o.id !== 'a')!;
    expect(pathBounds(copy.path).minX).toBeCloseTo(30);
  });

  it('Alt on lettering keeps the selection; on anything else it selects just that object', () => {
    const text = square('t', 20, 0, 10, { genId: 'gt' });
    const project = { generators: { gt: { kind: 'text' } } } as never;
    const h = toolHarness('select', [square('a', 0, 0), text, square('b', 40, 0)], { selection: ['a'], project });
    h.down(25, 5, { alt: true });
    h.up(25, 5, { alt: true });
    expect(h.host.store.get().selection).toEqual(['a']);
    h.down(45, 5, { alt: true });
    h.up(45, 5, { alt: true });
    expect(h.host.store.get().selection).toEqual(['b']);
  });

  it('a far move stops one hoop size beyond everything', () => {
    const h = toolHarness('select', [square('a', 0, 0)], { view: { snapEnabled: false } });
    const hoop = h.host.store.get().project.hoop;
    const margin = Math.max(hoop.widthMm, hoop.heightMm);
    h.drag({ x: 5, y: 5 }, { x: 5000, y: 5 });
    expect(boundsOfId(h, 'a').minX).toBeCloseTo(hoop.widthMm / 2 + margin);
  });

  it('a band selects what it touches, the same from either side; a band click clears the selection', () => {
    const objs = [square('a', 0, 0), square('b', 20, 0), square('c', 60, 0)];
    for (const [from, to] of [
      [
        { x: -5, y: -5 },
        { x: 25, y: 14 },
      ],
      [
        { x: 25, y: 14 },
        { x: -5, y: -5 },
      ],
    ] as const) {
      const h = toolHarness('select', objs);
      h.drag(from, to);
      expect(h.host.store.get().selection).toEqual(['a', 'b']);
      h.down(-30, -30);
      h.up(-30 + 2 / SCALE, -30);
      expect(h.host.store.get().selection).toEqual([]);
    }
  });

  it.each([
    ['5 px from a guide snaps', 5, true],
    ['6 px from a guide snaps', 6, true],
    ['7 px from a guide does not', 7, false],
  ])('smart guides: %s', (_name, px, snaps) => {
    // b's left edge lines up with a's left edge at x = 0 when the move is 40 mm down.
    const h = toolHarness('select', [square('a', 0, -40), square('b', 30, 20)], { selection: ['b'] });
    h.drag({ x: 35, y: 25 }, { x: 5 + px / SCALE - 1e-6, y: 25 });
    const b = boundsOfId(h, 'b');
    if (snaps) expect(b.minX).toBeCloseTo(0, 6);
    else expect(b.minX).toBeCloseTo(px / SCALE - 1e-6, 6);
  });

  it.each([
    ['5 px', 5, true],
    ['6 px', 6, true],
    ['7 px', 7, false],
  ])('equal spacing snaps one gap beyond a run of three at %s', (_name, px, snaps) => {
    // Three squares 10 mm apart in a row; the fourth is dragged towards 10 mm beyond the last (x = 60..70).
    const h = toolHarness('select', [square('a', -40, -30), square('b', -20, -30), square('c', 0, -30), square('d', 30, 20)], { selection: ['d'] });
    const offset = px / SCALE - 1e-6;
    h.drag({ x: 35, y: 25 }, { x: 25 + offset, y: -25 });
    const d = boundsOfId(h, 'd');
    expect(d.minY).toBeCloseTo(-30, 6);
    if (snaps) expect(d.minX).toBeCloseTo(20, 6);
    else expect(d.minX).toBeCloseTo(20 + offset, 6);
  });

  it('with snapping off no guide is drawn and the move is not pulled', () => {
    const h = toolHarness('select', [square('a', 0, -40), square('b', 30, 20)], { selection: ['b'], view: { snapEnabled: false } });
    h.down(35, 25);
    h.move(5.5, 25);
    expect(h.host.overlay.get().guides).toEqual([]);
    h.up(5.5, 25);
    expect(boundsOfId(h, 'b').minX).toBeCloseTo(0.5);
  });

  it.each([
    ['plain', {}, 0.5],
    ['Shift', { shift: true }, 5],
    ['Alt', { alt: true }, 0.1],
  ])('arrow keys nudge (%s) by the step, one undo step per press', (_name, mods, step) => {
    const h = toolHarness('select', [square('a', 0, 0)], { selection: ['a'] });
    expect(h.machine.keyDown({ key: 'ArrowRight', shift: false, alt: false, add: false, ...mods })).toBe(true);
    expect(h.machine.keyDown({ key: 'ArrowUp', shift: false, alt: false, add: false, ...mods })).toBe(true);
    expect(h.steps()).toBe(2);
    const b = boundsOfId(h, 'a');
    expect(b.minX).toBeCloseTo(step);
    expect(b.minY).toBeCloseTo(-step);
  });
});

describe('select tool: scale and rotate', () => {
  it.each([
    ['proportional corner', 'se', { x: 0, y: 0 }, { x: 10, y: 10 }, { x: 20, y: 20 }, false, { sx: 2, sy: 2 }],
    ['past the anchor mirrors', 'se', { x: 0, y: 0 }, { x: 10, y: 10 }, { x: -5, y: -5 }, false, { sx: -0.5, sy: -0.5 }],
    ['onto the anchor stays at 0.01', 'se', { x: 0, y: 0 }, { x: 10, y: 10 }, { x: 0, y: 0 }, false, { sx: 0.01, sy: 0.01 }],
    ['free corner per axis', 'se', { x: 0, y: 0 }, { x: 10, y: 10 }, { x: 30, y: 5 }, true, { sx: 3, sy: 0.5 }],
    ['an edge handle changes its axis only', 'e', { x: 0, y: 5 }, { x: 10, y: 5 }, { x: 15, y: 40 }, false, { sx: 1.5, sy: 1 }],
  ] as const)('scale factors: %s', (_name, handle, anchor, at, pointer, free, expected) => {
    const f = scaleFactors(handle, anchor, at, pointer, free);
    expect(f.sx).toBeCloseTo(expected.sx);
    expect(f.sy).toBeCloseTo(expected.sy);
  });

  it('keeps factors at least 0.01 in size and non-finite ones as 1', () => {
    expect([limitFactor(0), limitFactor(-0.001), limitFactor(NaN), limitFactor(-2)]).toEqual([0.01, -0.01, 1, -2]);
  });

  it('a corner handle dragged past the anchor mirrors the selection in one undo step', () => {
    const h = toolHarness('select', [square('a', 0, 0)], { selection: ['a'], view: { snapEnabled: false } });
    h.down(10, 10);
    expect(h.machine.path).toBe('select.scaling');
    h.move(-10, -10);
    h.up(-10, -10);
    expect(h.steps()).toBe(1);
    const b = boundsOfId(h, 'a');
    expect([b.minX, b.minY, b.maxX, b.maxY].map((v) => Math.round(v * 1e6) / 1e6)).toEqual([-10, -10, 0, 0]);
  });

  it.each([
    ['plain', {}, []],
    ['free with Shift', { shift: true }, ['editor.mod.free']],
    ['from the centre with Alt', { alt: true }, ['editor.mod.center']],
  ] as const)('the size hint of a scale names its modifiers: %s', (_, mods, prefixes) => {
    const h = toolHarness('select', [square('a', 0, 0)], { selection: ['a'], view: { snapEnabled: false } });
    h.down(10, 10);
    h.move(15, 12, mods);
    expect(h.host.overlay.get().hint).toMatchObject({ key: 'editor.sizeHint', prefixes });
    h.up(15, 12, mods);
  });

  it.each([
    ['a mouse misses it', 'mouse', []],
    ['a finger takes it', 'touch', ['run']],
  ] as const)('a press 9 px beside a thin line: %s', (_, pointerType, selected) => {
    const h = toolHarness('select', [
      line('run', [
        { x: 0, y: 0 },
        { x: 30, y: 0 },
      ]),
    ]);
    h.down(15, 9 / SCALE, { pointerType });
    h.up(15, 9 / SCALE, { pointerType });
    expect(h.host.store.get().selection).toEqual(selected);
  });

  it('the rotation handle turns about the box centre; Shift rounds to 15 degrees', () => {
    const h = toolHarness('select', [square('a', 0, 0, 10)], { selection: ['a'] });
    // The handle sits 22 px above the top edge's middle.
    h.down(5, -22 / SCALE);
    expect(h.machine.path).toBe('select.rotating');
    // A quarter turn clockwise, a little short: Shift makes it 90.
    const a = (87 * Math.PI) / 180;
    h.up(5 + 20 * Math.sin(a), 5 - 20 * Math.cos(a), { shift: true });
    expect(h.steps()).toBe(1);
    const first = h.objects()[0]!.path.subpaths[0]!.anchors[0]!.p;
    expect(first.x).toBeCloseTo(10);
    expect(first.y).toBeCloseTo(0);
  });
});
