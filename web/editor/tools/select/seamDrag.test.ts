import { beforeAll, describe, expect, it } from 'vitest';
import { pathBounds, boundsCenter } from '../../../document/paths/paths';
import { line, square, useTestEngine } from '../../../document/testing/fixtures';
import { loadTestEngine } from '../../../document/testing/engine';
import { installMultiHoopEngine, registrationMark } from '../../../engine/multiHoop';
import type { DesignObject, Project } from '../../../document/model';
import { initialViewState } from '../../view/viewState';
import { toolHarness } from '../testing';

beforeAll(async () => {
  await useTestEngine();
  installMultiHoopEngine(await loadTestEngine());
});

// A 250 x 150 mm line in a 200 x 200 mm hoop with 12 mm overlap: two frames
// at x -194 and -6, the seam at x 0 from y -100 to 100, the grid free to move 69 mm.
const hoop = { name: 'Test', widthMm: 200, heightMm: 200, mountSide: 'left' as const };
const design = () =>
  line('a', [
    { x: -125, y: -75 },
    { x: 125, y: 75 },
  ]);
const mark = (id: string, x: number, y: number) => registrationMark({ x, y }, 'c1', id);
const multiHoop = (enabled = true) => ({ ...initialViewState().multiHoop, enabled, hoopOverlapMm: 12 });
const harness = (objects: DesignObject[], opts: { project?: Partial<Project>; enabled?: boolean; selection?: string[]; snap?: boolean } = {}) =>
  toolHarness('select', objects, {
    selection: opts.selection,
    project: { hoop, ...opts.project },
    view: { multiHoop: multiHoop(opts.enabled ?? true), snapEnabled: opts.snap ?? true },
  });
const centreOf = (h: ReturnType<typeof harness>, id: string) => boundsCenter(pathBounds(h.objects().find((o) => o.id === id)!.path));

describe('dragging a seam of the multi-hoop grid', () => {
  it('moves the grid by its handle in one undo step, carrying the marks on the seam, and undo puts both back', () => {
    const h = harness([design(), mark('on', 1.5, 60), mark('off', 10, 60)]);
    h.drag({ x: 0, y: -100 }, { x: 30, y: -100 });
    expect(h.machine.path).toBe('select.idle');
    expect(h.host.store.get().project.multiHoopOffsetMm).toEqual({ x: 30, y: 0 });
    expect(centreOf(h, 'on').x).toBeCloseTo(31.5);
    expect(centreOf(h, 'off').x).toBeCloseTo(10);
    expect(h.steps()).toBe(1);
    h.host.store.undo();
    expect(h.host.store.get().project.multiHoopOffsetMm).toBeUndefined();
    expect(centreOf(h, 'on').x).toBeCloseTo(1.5);
  });

  it.each([
    { name: 'past the allowed shift stops at it', from: { x: 0, y: 100 }, to: { x: -300, y: 120 }, offset: { x: -69, y: 0 } },
    { name: 'along the seam moves nothing', from: { x: 0, y: 100 }, to: { x: 0, y: 60 }, offset: undefined },
    { name: 'by the line where no object lies under it', from: { x: 1, y: -90 }, to: { x: 11, y: -90 }, offset: { x: 10, y: 0 } },
  ])('a drag $name', ({ from, to, offset }) => {
    const h = harness([design()]);
    h.drag(from, to);
    expect(h.host.store.get().project.multiHoopOffsetMm).toEqual(offset);
    expect(h.steps()).toBe(offset ? 1 : 0);
  });

  it('the preview shifts the grid and names the riding marks while the pointer moves, and nothing is committed before the release', () => {
    const h = harness([design(), mark('on', 0, 60)]);
    h.down(0, -100);
    h.move(12, -100);
    expect(h.machine.path).toBe('select.seamDragging');
    expect(h.host.overlay.get().hoopGrid).toEqual({ shift: { x: 12, y: 0 }, marks: ['on'] });
    expect(h.steps()).toBe(0);
    h.machine.cancel();
    expect(h.host.overlay.get().hoopGrid).toBeNull();
    expect(h.host.store.get().project.multiHoopOffsetMm).toBeUndefined();
  });

  it.each([
    { name: 'an object under the seam line takes the press', opts: {}, at: { x: 0, y: 0 }, path: 'select.pointing' },
    { name: 'no seam while multi-hoop is off', opts: { enabled: false }, at: { x: 0, y: -100 }, path: 'select.banding' },
    {
      name: 'no seam for hand-placed frames',
      opts: {
        project: {
          multiHoopMode: 'manual' as const,
          manualHoops: [
            { x: -100, y: -100, w: 100, h: 200 },
            { x: 0, y: -100, w: 100, h: 200 },
          ],
        },
      },
      at: { x: 0, y: -100 },
      path: 'select.hoopMoving',
    },
  ])('$name', ({ opts, at, path }) => {
    const h = harness([design()], opts);
    h.down(at.x, at.y);
    expect(h.machine.path).toBe(path);
  });

  it('a grid that fits one hoop has no seams', () => {
    const h = harness([square('s', -20, -20, 40)]);
    h.down(0, -100);
    expect(h.machine.path).toBe('select.banding');
  });
});

describe('moving registration marks snaps them onto the seams', () => {
  it.each([
    { name: 'a mark 1.5 mm off the seam lands on it', selection: ['m'], snap: true, to: 1.5, x: 0 },
    { name: 'a mark 2.5 mm off stays where it is dropped', selection: ['m'], snap: true, to: 2.5, x: 2.5 },
    { name: 'with snapping off it stays', selection: ['m'], snap: false, to: 1.5, x: 1.5 },
    { name: 'a mark moved with other objects does not', selection: ['m', 'sq'], snap: true, to: 1, x: 1 },
  ])('$name', ({ selection, snap, to, x }) => {
    const h = harness([design(), square('sq', 40, 80, 4), mark('m', 30, 60)], { selection, snap });
    h.drag({ x: 30, y: 61 }, { x: to, y: 61 });
    expect(centreOf(h, 'm').x).toBeCloseTo(x);
  });
});
