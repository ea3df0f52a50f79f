import { beforeAll, describe, expect, it } from 'vitest';
import type { SymmetryAxis } from '../../../document/model';
import { object, rectPath, useTestEngine } from '../../../document/testing/fixtures';

beforeAll(useTestEngine);
import { routedUndo } from '../undoRouter';
import { toolHarness } from '../testing';
import { axisSnapIndex } from '../../overlays/axisHandles';
import { projectWith } from '../../../document/testing/fixtures';

const axis = (p: Partial<SymmetryAxis> = {}): SymmetryAxis => ({
  id: 'ax',
  name: 'A',
  center: { x: 0, y: 0 },
  angleDeg: 90,
  count: 1,
  visible: true,
  locked: false,
  ...p,
});
const withAxis = (a: SymmetryAxis, selected = false) => {
  const h = toolHarness('select', [object('r', rectPath(30, 30, 10, 10))], { project: { symmetryAxes: { ax: a } } });
  h.host.setSymmetry(h.host.store.get().activeTabId, { axisId: 'ax', selected });
  return h;
};
const stored = (h: ReturnType<typeof withAxis>) => h.host.store.get().project.symmetryAxes!.ax!;

describe('symmetry axis handles', () => {
  it('dragging the centre moves it in one undo step, snapping to a nearby anchor', () => {
    const h = withAxis(axis());
    h.down(0, 0);
    expect(h.machine.path).toBe('select.axisDragging');
    h.move(6, 4);
    expect(h.host.axisDraft).toMatchObject({ center: { x: 6, y: 4 } });
    // The rectangle's corner (30, 30) is within 8 px (2 mm at 4 px/mm).
    h.move(29, 29.5);
    h.up(29, 29.5);
    expect(stored(h).center).toEqual({ x: 30, y: 30 });
    expect(h.steps()).toBe(1);
    expect(h.host.axisDraft).toBeNull();
  });

  it('Alt keeps the centre off the snap targets', () => {
    const h = withAxis(axis());
    h.drag({ x: 0, y: 0 }, { x: 29, y: 29.5 }, { alt: true });
    expect(stored(h).center).toEqual({ x: 29, y: 29.5 });
  });

  it('the angle handle shows for the selected axis only, and Shift rounds to 22.5 degrees', () => {
    // The handle sits 48 px (12 mm) out along the first line: (0, 12) for 90 degrees.
    const plain = withAxis(axis());
    plain.drag({ x: 0, y: 12 }, { x: -12, y: 0.5 });
    expect(stored(plain).angleDeg).toBe(90);
    const h = withAxis(axis(), true);
    h.drag({ x: 0, y: 12 }, { x: -12, y: 2 }, { shift: true });
    expect(stored(h).angleDeg).toBe(180);
  });

  it('a locked axis does not move; Escape and undo drop the draft without a step', () => {
    const locked = withAxis(axis({ locked: true }));
    locked.drag({ x: 0, y: 0 }, { x: 10, y: 0 });
    expect(stored(locked).center).toEqual({ x: 0, y: 0 });

    const h = withAxis(axis());
    h.down(0, 0);
    h.move(5, 0);
    h.machine.cancel();
    h.down(0, 0);
    h.move(5, 0);
    routedUndo(h.host.store);
    h.up(5, 0);
    expect(stored(h).center).toEqual({ x: 0, y: 0 });
    expect(h.steps()).toBe(0);
    expect(h.host.busy).toBe(false);
  });

  it('a press on an axis line away from objects selects the axis', () => {
    const h = withAxis(axis());
    h.down(0, -20);
    h.up(0, -20);
    expect(h.view.symmetryByTab[h.host.store.get().activeTabId]).toMatchObject({ axisId: 'ax', selected: true });
  });

  // A centre snapped to a hidden image, and to the axis's own mirrored copies, which move with it.
  it("snaps the centre to neither a hidden image nor the axis's mirrored copies", () => {
    const source = object('src', rectPath(20, 0, 4, 4), { symmetry: { linkId: 'l', sourceId: 'src', variant: 0 } });
    const copy = object('copy', rectPath(-24, 0, 4, 4), { symmetry: { linkId: 'l', sourceId: 'src', variant: 1 } });
    const image = { dataUrl: '', xMm: -40, yMm: -40, widthMm: 10, heightMm: 10, rotationDeg: 0, opacity: 1, visible: false, locked: false };
    const project = { ...projectWith([source, copy]), image, symmetryLinks: { l: { id: 'l', axisId: 'ax', sourceIds: ['src'] } } } as never;
    const index = axisSnapIndex(project, 'ax');
    expect(
      [
        { x: 22, y: 2 },
        { x: -22, y: 2 },
        { x: -35, y: -35 },
      ].map((p) => index.nearest(p, 0.5)?.key ?? null),
    ).toEqual(['center:src', null, null]);
    const shown = axisSnapIndex({ ...(project as object), image: { ...image, visible: true } } as never, 'ax');
    expect(shown.nearest({ x: -35, y: -35 }, 0.5)?.key).toBe('image');
  });
});
