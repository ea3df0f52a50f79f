import { beforeAll, describe, expect, it } from 'vitest';
import type { DesignObject, Project, SymmetryAxis } from '../model';
import type { FillParams } from '../model/params';
import { symmetryErrorKey } from './testing';
import { createSymmetryCopies, dissolveSymmetryForSelection, rebuildSymmetryCopies, removeSymmetryAxis, updateSymmetryAxis } from './symmetryLinks';
import { loadTestEngine } from '../testing/engine';

beforeAll(loadTestEngine);

const fill: FillParams = { mode: 'fill', angleDeg: 30, spacingMm: 0.24, maxStitchLenMm: 4, pullCompMm: 0.2, underlay: 'zigzag' };
const square = (x: number, y: number) => ({
  subpaths: [
    {
      closed: true,
      anchors: [
        [x, y],
        [x + 2, y],
        [x + 2, y + 2],
        [x, y + 2],
      ].map(([px, py]) => ({ p: { x: px!, y: py! }, hIn: null, hOut: null, smooth: false })),
    },
  ],
});
const object = (id: string, extra: Partial<DesignObject> = {}): DesignObject => ({
  id,
  name: id,
  colorId: 'c1',
  path: square(10, 5),
  params: fill,
  visible: true,
  locked: false,
  ...extra,
});
const axis = (extra: Partial<SymmetryAxis> = {}): SymmetryAxis => ({
  id: 'ax',
  name: 'Axis',
  center: { x: 0, y: 0 },
  angleDeg: 0,
  count: 1,
  visible: true,
  locked: false,
  ...extra,
});
const project = (objects: DesignObject[], a = axis(), extra: Partial<Project> = {}): Project => ({
  designName: 'D',
  objects,
  palette: [{ id: 'c1', name: 'Black', hex: '#000' }],
  hoop: { name: 'H', widthMm: 100, heightMm: 100 },
  image: null,
  symmetryAxes: { ax: a },
  ...extra,
});
const linkOf = (p: Project) => Object.values(p.symmetryLinks!)[0]!;

describe('linked copies', () => {
  it('mirrors a source across the axis and places the copy after it', () => {
    const linked = createSymmetryCopies(project([object('s'), object('after')]), 'ax', ['s']);
    expect(linked.objects.map((o) => o.symmetry?.variant ?? null)).toEqual([0, 1, null]);
    const copy = linked.objects[1]!;
    expect(copy.path.subpaths[0]!.anchors[0]!.p).toEqual({ x: 10, y: -5 });
    expect(copy.params).toMatchObject({ angleDeg: 150 });
    expect(copy.stitchPlacement).toEqual([1, 0, 0, -1, 0, 0]);
    expect(linked.objects[0]!.stitchPlacement).toEqual([1, 0, 0, 1, 0, 0]);
  });

  it('gives three lines six members per source, in copy groups with stable ids, and keeps unchanged copies', () => {
    const p = project([object('s', { groupId: 'g' })], axis({ count: 3 }), { groupNames: { g: 'Leaf' } });
    const linked = createSymmetryCopies(p, 'ax', ['s']);
    const link = linkOf(linked);
    expect(linked.objects).toHaveLength(6);
    expect(linked.objects[1]!.groupId).toBe(`${link.id}/1/g`);
    expect(linked.groupNames![`${link.id}/1/g`]).toBe('Leaf');
    const again = rebuildSymmetryCopies(linked, link);
    again.objects.forEach((o, i) => expect(o).toBe(linked.objects[i]));
    const moved = rebuildSymmetryCopies(
      { ...linked, objects: [{ ...linked.objects[0]!, params: { ...fill, spacingMm: 0.3 } }, ...linked.objects.slice(1)] },
      link,
    );
    expect(moved.objects.map((o) => o.id)).toEqual(linked.objects.map((o) => o.id));
    expect(moved.objects.slice(1).every((o) => (o.params as FillParams).spacingMm === 0.3)).toBe(true);
  });

  it('refuses what cannot be linked', () => {
    const p = project([object('s'), object('locked', { locked: true })]);
    const key = symmetryErrorKey;
    expect(key(() => createSymmetryCopies(p, 'nowhere', ['s']))).toBe('symmetry.missingAxis');
    expect(key(() => createSymmetryCopies(p, 'ax', ['locked']))).toBe('symmetry.unsupported');
    expect(key(() => createSymmetryCopies(p, 'ax', []))).toBe('symmetry.unsupported');
    const many = project(
      Array.from({ length: 417 }, (_, i) => object(`o${i}`)),
      axis({ count: 12 }),
    );
    expect(
      key(() =>
        createSymmetryCopies(
          many,
          'ax',
          many.objects.map((o) => o.id),
        ),
      ),
    ).toBe('symmetry.tooLarge');
  });

  it('dissolves a selection: the selected members stay as plain objects, the others go', () => {
    const linked = createSymmetryCopies(project([object('s')]), 'ax', ['s']);
    const kept = dissolveSymmetryForSelection(linked, ['s']);
    expect(kept.objects.map((o) => [o.id, o.symmetry])).toEqual([['s', undefined]]);
    expect(kept.objects[0]!.stitchPlacement).toEqual([1, 0, 0, 1, 0, 0]);
    expect(kept.symmetryLinks).toBeUndefined();
    const removed = removeSymmetryAxis(linked, 'ax');
    expect([removed.objects.length, removed.symmetryAxes, removed.symmetryLinks]).toEqual([2, undefined, undefined]);
  });

  it('moves a locked axis only when the same patch unlocks it', () => {
    const p = project([], axis({ locked: true }));
    expect(updateSymmetryAxis(p, 'ax', { center: { x: 5, y: 0 } })).toBe(p);
    expect(updateSymmetryAxis(p, 'ax', { center: { x: 5, y: 0 }, locked: false }).symmetryAxes!.ax!.center).toEqual({ x: 5, y: 0 });
    expect(updateSymmetryAxis(p, 'ax', { name: 'Axis' })).toBe(p);
    expect(() => updateSymmetryAxis(project([]), 'ax', { angleDeg: NaN })).toThrow('symmetry.invalidAxis');
  });
});
