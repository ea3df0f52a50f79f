import { beforeAll, describe, expect, it } from 'vitest';
import type { DesignObject, Path } from '../../document/model';
import { loadTestEngine } from '../../document/testing/engine';
import { installGeometryEngine } from '../../engine/geometry';
import { moveObjectsRelative } from '../../document/objectOrder';
import {
  dropPlacement,
  edgeScrollSpeed,
  formatCount,
  linesInView,
  listLines,
  listRows,
  moveByOne,
  nextDistribution,
  screenAlign,
  screenAxis,
  thumbnailOf,
} from './objectList';

beforeAll(async () => installGeometryEngine(await loadTestEngine()));

const corner = (x: number, y: number) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
const box = (x: number, y: number, w: number, h: number): Path => ({
  subpaths: [{ closed: true, anchors: [corner(x, y), corner(x + w, y), corner(x + w, y + h), corner(x, y + h)] }],
});
const object = (id: string, extra: Partial<DesignObject> = {}): DesignObject => ({
  id,
  name: id,
  colorId: 'c',
  path: box(0, 0, 10, 10),
  params: { mode: 'running', stitchLenMm: 2.5 } as DesignObject['params'],
  visible: true,
  locked: false,
  ...extra,
});
// a, [g1: b, c], d, mark
const project = { objects: [object('a'), object('b', { groupId: 'g1' }), object('c', { groupId: 'g1' }), object('d'), object('mark', { registration: true })] };
const order = (p: { objects: readonly DesignObject[] }) => p.objects.map((o) => `${o.id}${o.groupId ? `:${o.groupId}` : ''}`).join(' ');
const apply = (to: { beforeId: string | null; groupId?: string } | null, id: string) =>
  order(to ? moveObjectsRelative(project as never, [id], to.beforeId, to.groupId) : project);

describe('the object list rows', () => {
  it('lists groups where their first member stands and registration marks apart', () => {
    const { rows, marks } = listRows(project);
    expect(rows.map((r) => (r.kind === 'object' ? r.object.id : `[${r.members.map((m) => m.id).join(',')}]`))).toEqual(['a', '[b,c]', 'd']);
    expect(marks.map((m) => m.id)).toEqual(['mark']);
  });

  it("draws a group's members under its row unless it is collapsed", () => {
    const shown = (collapsed: string[]) =>
      listLines(listRows(project).rows, new Set(collapsed))
        .map((l) => (l.kind === 'group' ? `[${l.row.id}]` : `${l.object.id}${l.nested ? '>' : ''}`))
        .join(' ');
    expect([shown([]), shown(['g1'])]).toEqual(['a [g1] b> c> d', 'a [g1] d']);
  });

  it.each([
    ['the top of 500 lines', 500, 0, 600, { start: 0, end: 30 }],
    ['the middle, 10 spare lines either side', 500, 3000, 600, { start: 90, end: 130 }],
    ['the end', 500, 14_400, 600, { start: 470, end: 500 }],
    ['a list shorter than the view', 3, 0, 600, { start: 0, end: 3 }],
    ['a list not laid out yet', 500, 0, 0, { start: 0, end: 11 }],
  ])('keeps in the page the lines in view: %s', (_name, count, top, height, expected) => expect(linesInView(count, top, height)).toEqual(expected));

  it.each([
    [999, '999'],
    [1000, '1K'],
    [1499, '1K'],
    [1500, '2K'],
    [12_345, '12K'],
  ])('shows a count of %d as %s', (n, shown) => expect(formatCount(n)).toBe(shown));

  it.each([
    ['a', 1, 'b:g1 c:g1 a d mark'],
    ['d', -1, 'a d b:g1 c:g1 mark'],
    ['b', 1, 'a c:g1 b:g1 d mark'],
    ['c', -1, 'a c:g1 b:g1 d mark'],
  ] as const)('moves %s by %d past one whole row or one group member', (id, direction, expected) => {
    expect(apply(moveByOne(project, id, direction), id)).toBe(expected);
  });

  it('does not move past either end of its level', () => {
    expect(moveByOne(project, 'a', -1)).toBeNull();
    expect(moveByOne(project, 'c', 1)).toBeNull();
    expect(moveByOne(project, 'mark', -1)).toBeNull();
  });

  it.each([
    ['on an object, joining its group', 'd', { kind: 'object', id: 'c' }, 'a b:g1 d:g1 c:g1 mark'],
    ['on a group, at its end', 'a', { kind: 'group', id: 'g1' }, 'b:g1 c:g1 a:g1 d mark'],
    ['outside every group', 'b', { kind: 'outside' }, 'a c:g1 d mark b'],
  ] as const)('drops %s', (_name, id, target, expected) => {
    expect(apply(dropPlacement(project, id, target), id)).toBe(expected);
  });
});

describe('screen-relative arrangement', () => {
  it.each([
    [0, ['left', 'centerH', 'right', 'top', 'middle', 'bottom']],
    [1, ['top', 'middle', 'bottom', 'right', 'centerH', 'left']],
    [2, ['right', 'centerH', 'left', 'bottom', 'middle', 'top']],
    [3, ['bottom', 'middle', 'top', 'left', 'centerH', 'right']],
    [-1, ['bottom', 'middle', 'top', 'left', 'centerH', 'right']],
  ] as const)('aligns through %d quarter turns', (q, expected) => {
    expect((['left', 'centerH', 'right', 'top', 'middle', 'bottom'] as const).map((m) => screenAlign(m, q))).toEqual(expected);
  });

  it('distributes by centres, then gaps on the same axis; another axis starts with centres; odd turns swap axes', () => {
    const h1 = nextDistribution(null, 'h');
    const h2 = nextDistribution({ axis: 'h', mode: h1 }, 'h');
    const h3 = nextDistribution({ axis: 'h', mode: h2 }, 'h');
    const v1 = nextDistribution({ axis: 'h', mode: h2 }, 'v');
    expect([h1, h2, h3, v1]).toEqual(['center', 'gaps', 'center', 'center']);
    expect([screenAxis('h', 0), screenAxis('h', 1), screenAxis('v', 3), screenAxis('v', 2)]).toEqual(['h', 'v', 'h', 'v']);
  });

  it('scrolls near the list edges, faster towards them, at most 420 px/s', () => {
    expect(edgeScrollSpeed(200, 0, 400)).toBe(0);
    expect(edgeScrollSpeed(0, 0, 400)).toBe(-420);
    expect(edgeScrollSpeed(400, 0, 400)).toBe(420);
    expect(edgeScrollSpeed(24, 0, 400)).toBeCloseTo(-105);
  });
});

describe('thumbnails', () => {
  const palette = [
    { id: 'c', hex: '#ffffff', name: 'White' },
    { id: 'g', hex: '#336699', name: 'Blue' },
  ];
  const plain = (o: DesignObject) => ({ d: `d:${o.id}` });
  const open = (x: number, y: number, w: number): Path => ({ subpaths: [{ closed: false, anchors: [corner(x, y), corner(x + w, y)] }] });
  const satin = (extra: object, path = open(0, 0, 20)) => object('s', { path, params: { mode: 'satin', widthMm: 3, ...extra } as DesignObject['params'] });
  it('turn with the view and grow the box by 8 % + 0.2 mm + half a satin width', () => {
    const wide = object('w', { path: box(0, 0, 20, 10) });
    const flat = thumbnailOf([wide], { palette }, 0, plain)!;
    expect(flat.viewBox.split(' ').map(Number)).toEqual([-1.8, -1.8, 23.6, 13.6]);
    const turned = thumbnailOf([wide], { palette }, 1, plain)!;
    expect(turned.viewBox.split(' ').map(Number)).toEqual([-11.8, -1.8, 13.6, 23.6]);
    expect(turned.rotate).toBe(90);
    const stroked = thumbnailOf([satin({})], { palette }, 0, plain)!;
    expect([stroked.shapes[0]!.paint, stroked.shapes[0]!.strokeWidth, Number(stroked.viewBox.split(' ')[0])]).toEqual(['stroke', 3, -3.3]);
  });

  it.each([
    ['an open satin is stroked at its width', satin({}), undefined, 'stroke', 'd:s'],
    ['a closed satin is filled', satin({}, box(0, 0, 20, 10)), undefined, 'fill', 'd:s'],
    [
      'a satin drawn as its shape fills the shape',
      satin({
        widthProfile: [
          { position: 0, widthMm: 2 },
          { position: 1, widthMm: 6 },
        ],
      }),
      'shape',
      'fill',
      'shape',
    ],
    ['a running line is outlined', object('r'), undefined, 'outline', 'd:r'],
  ])('%s', (_name, o, satinShape, paint, d) => {
    const shape = thumbnailOf([o], { palette }, 0, (x) => ({ ...plain(x), ...(satinShape && { satinShape }) }))!.shapes[0]!;
    expect([shape.paint, shape.d]).toEqual([paint, d]);
  });

  it('put a white thread on the dark backdrop in the light theme', () => {
    expect(thumbnailOf([object('a')], { palette }, 0, plain)!.backdrop).toEqual({ light: 'dark', dark: 'dark' });
  });

  it('share one box among several objects, and carry the colour of the generator that made the first', () => {
    const motifs = [object('m1', { path: box(0, 0, 10, 10), genId: 'gen' }), object('m2', { path: box(30, 0, 10, 10) })];
    const generators = { gen: { kind: 'shape', colorId: 'g' } } as never;
    const shared = thumbnailOf(motifs, { palette, generators }, 0, plain)!;
    expect(shared.shapes.map((s) => s.d)).toEqual(['d:m1', 'd:m2']);
    shared.viewBox.split(' ').forEach((v, i) => expect(Number(v)).toBeCloseTo([-3.4, -3.4, 46.8, 16.8][i]!, 9));
    expect(shared.bar).toBe('#336699');
    expect(thumbnailOf([object('a')], { palette }, 0, plain)!.bar).toBeNull();
  });
});
