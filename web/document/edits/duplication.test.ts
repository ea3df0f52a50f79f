import { beforeAll, describe, expect, it } from 'vitest';
import type { DesignObject, Project, SymmetryAxis } from '../model';
import type { FillParams } from '../model/params';
import { duplicateSelection, relinkCopies, cloneObjects } from './copies';
import { duplicateSelectionGrid, duplicateSelectionLinear, gridLayout, linearLayout } from './duplication';
import { firstPoints, FILL, ids, projectWith, square, useTestEngine } from '../testing/fixtures';
import { pasteRecord, copyRecord } from '../../stores/project/clipboard';

beforeAll(useTestEngine);

const hoop = { widthMm: 100, heightMm: 100 };
const box = (w: number, h: number) => ({ minX: 0, minY: 0, maxX: w, maxY: h });

describe('grid layout', () => {
  it.each<[string, number, number, { cols: number; rows: number; count: number } | null]>([
    ['count 0 counts as one centred cell', 0, 10, { cols: 1, rows: 1, count: 1 }],
    ['four cells make a square grid', 4, 10, { cols: 2, rows: 2, count: 4 }],
    ['more cells than fit are clamped to the hoop', 1000, 10, { cols: 9, rows: 9, count: 81 }],
    ['items larger than the hoop give nothing', 1, 120, null],
  ])('%s', (_n, count, size, expected) => {
    const layout = gridLayout(box(size, size), { count, spacingMm: 1 }, hoop);
    expect(layout && { cols: layout.cols, rows: layout.rows, count: layout.count }).toEqual(expected);
  });

  it('centres the grid on the hoop', () => {
    const one = gridLayout(box(10, 10), { count: 0, spacingMm: 0 }, hoop)!;
    expect(one.cells).toEqual([{ dx: -5, dy: -5 }]);
  });

  // The grid had no cap on its copies; it is now held to the linear repeat's 500 cells and 10,000 objects.
  it('holds the grid to 500 cells and 10,000 objects', () => {
    const tiny = gridLayout(box(0.1, 0.1), { count: 5000, spacingMm: 0 }, { widthMm: 400, heightMm: 400 })!;
    expect(tiny.count).toBe(500);
    const many = gridLayout(box(0.1, 0.1), { count: 500, spacingMm: 0 }, { widthMm: 400, heightMm: 400 }, 60)!;
    expect(many.maxCount).toBe(166);
    expect(many.count).toBe(166);
  });

  it('moves the selection into the first cell and refuses part of a symmetric set', () => {
    const p = projectWith([square('a', 30, 30)]);
    const r = duplicateSelectionGrid(p, ['a'], { count: 2, spacingMm: 0 })!;
    if (!('project' in r)) throw new Error('refused');
    expect(r.project.objects).toHaveLength(2);
    expect(firstPoints(r.project.objects[0]!)[0]).toEqual({ x: -10, y: -5 });
    expect(r.selection).toHaveLength(2);
    const sym = projectWith(
      [
        square('a', 0, 0, 10, { symmetry: { linkId: 'L', sourceId: 'a', variant: 0 } }),
        square('b', 0, 0, 10, { symmetry: { linkId: 'L', sourceId: 'a', variant: 1 } }),
      ],
      {
        symmetryLinks: { L: { id: 'L', axisId: 'x', sourceIds: ['a'] } },
      },
    );
    expect(duplicateSelectionGrid(sym, ['a'], { count: 2, spacingMm: 0 })).toEqual({ refused: 'symmetry.dissolveFirst' });
  });
});

describe('linear repeat', () => {
  it('lays out cells in the turned view', () => {
    expect(linearLayout(box(10, 4), { countX: 2, countY: 2, gapX: 1, gapY: 1 })!.cells).toEqual([
      { x: 0, y: 0 },
      { x: 11, y: 0 },
      { x: 0, y: 5 },
      { x: 11, y: 5 },
    ]);
    expect(linearLayout(box(10, 4), { countX: 2, countY: 1, gapX: 1, gapY: 0 }, 1)!.cells[1]).toEqual({ x: -0, y: 5 });
  });

  it.each<[string, { countX: number; countY: number; gapX: number; gapY: number }, number]>([
    ['one cell does nothing', { countX: 1, countY: 1, gapX: 0, gapY: 0 }, 0],
    ['a fractional count does nothing', { countX: 2.5, countY: 1, gapX: 0, gapY: 0 }, 0],
    ['more than 500 cells do nothing', { countX: 501, countY: 1, gapX: 0, gapY: 0 }, 0],
    ['a gap over 1000 mm does nothing', { countX: 2, countY: 1, gapX: 1001, gapY: 0 }, 0],
    ['three columns add two copies', { countX: 3, countY: 1, gapX: 2, gapY: 0 }, 2],
  ])('%s', (_n, options, copies) => {
    const r = duplicateSelectionLinear(projectWith([square('a', 0, 0)]), ['a'], options);
    expect(r && 'project' in r ? r.project.objects.length - 1 : 0).toBe(copies);
  });

  it('refuses 200 cells of 60 objects (12,000 objects)', () => {
    const many = Array.from({ length: 60 }, (_, i) => square(`o${i}`, i, 0, 1));
    expect(duplicateSelectionLinear(projectWith(many), ids(projectWith(many)), { countX: 20, countY: 10, gapX: 0, gapY: 0 })).toBeNull();
  });

  it('copies a gradient pair together and points guides to the copied guide', () => {
    const primary = square('p', 0, 0, 10, { params: { ...FILL, gradient: { colorId: 'x', position: 0, width: 1 }, guidePathId: 'g' } });
    const partner = square('p2', 0, 0, 10, { genId: 'p', params: { ...FILL, gradient: { colorId: 'x', position: 0, width: 1, part: 2 } } });
    const guide = square('g', 0, 20, 10, { params: { mode: 'none' } });
    const r = duplicateSelectionLinear(projectWith([primary, partner, guide, square('z', 50, 50)]), ['p', 'g'], { countX: 2, countY: 1, gapX: 0, gapY: 0 })!;
    if (!('project' in r)) throw new Error('refused');
    const [p2, pp2, g2] = r.project.objects.slice(3, 6) as DesignObject[];
    expect(pp2!.genId).toBe(p2!.id);
    expect((p2!.params as FillParams).guidePathId).toBe(g2!.id);
    expect(ids(r.project).at(-1)).toBe('z');
  });
});

describe('duplicates and paste', () => {
  it('a copy of one member of a group joins the group; copies of a whole group form a new group after its last object', () => {
    const p = projectWith([square('a', 0, 0, 10, { groupId: 'g' }), square('b', 20, 0, 10, { groupId: 'g' }), square('c', 40, 0)]);
    const one = duplicateSelection(p, ['a'])!;
    expect(one.project.objects[1]!.groupId).toBe('g');
    const whole = duplicateSelection(p, ['a', 'b'])!;
    const [, , c1, c2] = whole.project.objects;
    expect(c1!.groupId).toBe(c2!.groupId);
    expect(c1!.groupId).not.toBe('g');
    expect(ids(whole.project).at(-1)).toBe('c');
  });

  it('keeps unchanged objects as the same records', () => {
    const p = projectWith([square('a', 0, 0), square('b', 20, 0)]);
    const r = duplicateSelection(p, ['a'], 5, 0)!;
    expect(r.project.objects[2]).toBe(p.objects[1]);
    expect(firstPoints(r.project.objects[1]!)[0]).toEqual({ x: 5, y: 0 });
  });

  const axis = (id: string, x: number): SymmetryAxis => ({ id, name: id, center: { x, y: 0 }, angleDeg: 90, count: 1, visible: true, locked: false });
  const mirrored = (): Project =>
    projectWith(
      [
        square('a', 5, 0, 10, { symmetry: { linkId: 'L', sourceId: 'a', variant: 0 } }),
        square('b', -15, 0, 10, { symmetry: { linkId: 'L', sourceId: 'a', variant: 1 } }),
      ],
      {
        symmetryAxes: { x: axis('x', 0) },
        symmetryLinks: { L: { id: 'L', axisId: 'x', sourceIds: ['a'] } },
      },
    );

  it('pasting a mirrored pair into a project without axes re-creates the axis and the link', () => {
    const record = copyRecord(mirrored(), ['a', 'b'])!;
    const r = pasteRecord(projectWith([]), record)!;
    const links = Object.values(r.project.symmetryLinks ?? {});
    expect(links).toHaveLength(1);
    expect(Object.values(r.project.symmetryAxes!)[0]!.center).toEqual({ x: 0, y: 0 });
    expect(r.project.objects.map((o) => o.symmetry?.linkId)).toEqual([links[0]!.id, links[0]!.id]);
  });

  it('pasting it where another axis exists pastes two independent objects', () => {
    const record = copyRecord(mirrored(), ['a', 'b'])!;
    const r = pasteRecord(projectWith([], { symmetryAxes: { y: axis('y', 30) } }), record)!;
    expect(r.project.symmetryLinks).toBeUndefined();
    expect(r.project.objects.every((o) => o.symmetry === undefined)).toBe(true);
  });

  it('clones give new ids and drop a group left with one copy', () => {
    const { copies, ids: map } = cloneObjects([square('a', 0, 0, 10, { groupId: 'g' })]);
    expect(copies[0]!.groupId).toBeUndefined();
    expect(map.get('a')).toBe(copies[0]!.id);
    const plain = projectWith([...copies]);
    expect(relinkCopies(plain, [square('a', 0, 0)], copies)).toBe(plain);
  });
});
