import { beforeAll, describe, expect, it } from 'vitest';
import { applyAffine } from '../affine';
import { mapPath } from '../../engine/geometry';
import type { Affine, DesignObject, Project, SymmetryAxis } from '../model';
import type { FillParams } from '../model/params';
import { symmetryErrorKey } from './testing';
import { createSymmetryCopies } from './symmetryLinks';
import { reflowSymmetry } from './symmetryReflow';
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
        [x + 2, y + 3],
        [x, y + 3],
      ].map(([px, py]) => ({ p: { x: px!, y: py! }, hIn: null, hOut: null, smooth: false })),
    },
  ],
});
const object = (id: string, x: number): DesignObject => ({ id, name: id, colorId: 'c1', path: square(x, 5), params: fill, visible: true, locked: false });
const axis: SymmetryAxis = { id: 'ax', name: 'Axis', center: { x: 0, y: 0 }, angleDeg: 0, count: 3, visible: true, locked: false };
const linked = (): Project =>
  createSymmetryCopies(
    {
      designName: 'D',
      objects: [object('a', 10), object('b', 20)],
      palette: [],
      hoop: { name: 'H', widthMm: 100, heightMm: 100 },
      image: null,
      symmetryAxes: { ax: axis },
    },
    'ax',
    ['a', 'b'],
  );
const edit = (p: Project, f: (o: DesignObject) => DesignObject | null): Project => ({
  ...p,
  objects: p.objects.map(f).filter((o): o is DesignObject => o !== null),
});
const variantOf = (p: Project, source: string, v: number) => p.objects.find((o) => o.symmetry?.sourceId === source && o.symmetry.variant === v)!;

describe('reflow after an edit', () => {
  it('edits the source and every counterpart when one copy changes', () => {
    const before = linked();
    const copy = variantOf(before, 'a', 3);
    const after = reflowSymmetry(
      before,
      edit(before, (o) => (o.id === copy.id ? { ...o, params: { ...(o.params as FillParams), spacingMm: 0.4 } } : o)),
    );
    const members = after.objects.filter((o) => o.symmetry?.sourceId === 'a');
    expect(members).toHaveLength(6);
    expect(members.every((o) => (o.params as FillParams).spacingMm === 0.4)).toBe(true);
    expect(after.objects.filter((o) => o.symmetry?.sourceId === 'b').every((o, i) => o === before.objects.filter((x) => x.symmetry?.sourceId === 'b')[i])).toBe(
      true,
    );
  });

  it('refuses two copies of one source edited differently', () => {
    const before = linked();
    const [one, two] = [variantOf(before, 'a', 1).id, variantOf(before, 'a', 2).id];
    const spacing = (id: string) => (id === one ? 0.3 : id === two ? 0.5 : null);
    const after = edit(before, (o) => (spacing(o.id) ? { ...o, params: { ...(o.params as FillParams), spacingMm: spacing(o.id)! } } : o));
    expect(symmetryErrorKey(() => reflowSymmetry(before, after))).toBe('symmetry.conflict');
  });

  it('deletes the whole set of a source when one of its copies is deleted', () => {
    const before = linked();
    const gone = variantOf(before, 'a', 2).id;
    const after = reflowSymmetry(
      before,
      edit(before, (o) => (o.id === gone ? null : o)),
    );
    expect(after.objects.map((o) => o.symmetry!.sourceId)).toEqual(['b', 'b', 'b', 'b', 'b', 'b']);
    expect(Object.values(after.symmetryLinks!)[0]!.sourceIds).toEqual(['b']);
  });

  it.each<[string, Affine, { x: number; y: number }, number[]]>([
    ['moving everything by 20 mm moves the axis', [1, 0, 0, 1, 20, 0], { x: 20, y: 0 }, [0, 1, 2, 3, 4, 5]],
    ['mirroring everything swaps the rotations and the mirror lines', [-1, 0, 0, 1, 0, 0], { x: 0, y: 0 }, [0, 2, 1, 3, 5, 4]],
  ])('%s', (_name, m, center, variants) => {
    const before = linked();
    const after = reflowSymmetry(
      before,
      edit(before, (o) => ({ ...o, path: mapPath(o.path, (p) => applyAffine(m, p)) })),
    );
    expect(after.symmetryAxes!.ax!.center).toEqual(center);
    const ids = before.objects.filter((o) => o.symmetry!.sourceId === 'a').map((o) => o.id);
    expect(ids.map((id) => after.objects.find((o) => o.id === id)!.symmetry!.variant)).toEqual(variants);
  });
});
