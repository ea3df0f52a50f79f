import { beforeAll, describe, expect, it } from 'vitest';
import type { DesignObject } from '../model';
import type { RunningParams } from '../model/params';
import { canCreateRedwork, createRedwork, dissolveRedwork } from './redwork';
import { redworkPathStart, type Path } from '../../engine/geometry';
import { ids, line, linePath, projectWith, rectPath, useTestEngine } from '../testing/fixtures';

beforeAll(useTestEngine);

const P = (x: number, y: number) => ({ x, y });
const lineOf = (id: string, y: number, colorId: string, route?: 'redwork' | 'centerline', fields: Partial<DesignObject> = {}) =>
  line(id, [P(0, y), P(10, y)], { colorId, params: { mode: 'running', stitchLenMm: 2.5, bean: true, ...(route && { route }) }, ...fields });
const options = { name: 'Redwork', gapMm: 2, stitchLenMm: 0.5 };

describe('canCreateRedwork', () => {
  const red = lineOf('red', 0, 'red');
  const cases: [string, DesignObject[], string[], boolean][] = [
    ['one plain running line', [red], ['red'], true],
    ['an empty selection', [red], [], false],
    ['a selected id that is missing', [red], ['red', 'gone'], false],
    ['a single redwork object', [lineOf('a', 0, 'red', 'redwork')], ['a'], false],
    ['two redwork objects of one colour', [lineOf('a', 0, 'red', 'redwork'), lineOf('b', 5, 'red', 'redwork')], ['b', 'a'], true],
    ['two redwork objects of different colours', [lineOf('a', 0, 'red', 'redwork'), lineOf('b', 5, 'blue', 'redwork')], ['a', 'b'], false],
    ['a hidden line', [lineOf('a', 0, 'red', undefined, { visible: false })], ['a'], false],
    ['a locked line', [lineOf('a', 0, 'red', undefined, { locked: true })], ['a'], false],
    ['a registration mark', [lineOf('a', 0, 'red', undefined, { registration: true } as Partial<DesignObject>)], ['a'], false],
    ['a centre-line route', [lineOf('a', 0, 'red', 'centerline')], ['a'], false],
    ['a fill', [{ ...red, params: { mode: 'fill', angleDeg: 0, spacingMm: 0.4, maxStitchLenMm: 4, pullCompMm: 0, underlay: 'none' } }], ['red'], false],
    ['a line of one anchor', [{ ...red, path: linePath(P(0, 0)) }], ['red'], false],
  ];
  it.each(cases)('%s', (_n, objects, selected, expected) => {
    expect(canCreateRedwork(objects, selected)).toBe(expected);
  });
});

describe('createRedwork', () => {
  it('merges three lines of two colours into two redwork objects in list order, whatever the selection order', () => {
    const p = projectWith([lineOf('a', 0, 'red', undefined, { genId: 'g' } as Partial<DesignObject>), lineOf('b', 5, 'blue'), lineOf('c', 10, 'red')]);
    const r = createRedwork(p, ['c', 'b', 'a'], options);
    if (!r || !('project' in r)) throw new Error('not made');
    expect(ids(r.project)).toEqual(['a', 'b']);
    const a = r.project.objects[0]!;
    expect(a.name).toBe('Redwork');
    expect(a.path.subpaths.map((s) => s.anchors[0]!.p.y)).toEqual([0, 10]);
    expect(a.path.subpaths[0]).not.toBe(p.objects[0]!.path.subpaths[0]);
    expect('genId' in a).toBe(false);
    expect(a.params).toEqual({ mode: 'running', stitchLenMm: 1, route: 'redwork', redworkGapMm: 1, style: 'plain' });
    expect(r.selection).toEqual(['a', 'b']);
  });

  it.each<[string, () => ReturnType<typeof createRedwork>, unknown]>([
    ['a single line already in redwork route does nothing', () => createRedwork(projectWith([lineOf('a', 0, 'red', 'redwork')]), ['a'], options), null],
    ['an unknown id does nothing', () => createRedwork(projectWith([lineOf('a', 0, 'red')]), ['a', 'x'], options), null],
    [
      'a symmetric line is refused',
      () =>
        createRedwork(
          projectWith([lineOf('a', 0, 'red'), { ...lineOf('b', 0, 'red'), symmetry: { linkId: 'L', sourceId: 'b', variant: 0 } }]),
          ['a', 'b'],
          options,
        ),
      { refused: 'symmetry.dissolveFirst' },
    ],
  ])('%s', (_n, run, expected) => {
    expect(run()).toEqual(expected);
  });
});

describe('dissolveRedwork', () => {
  it('splits a redwork object of three sub-paths into numbered lines, the first keeping the id', () => {
    const made = createRedwork(
      projectWith([lineOf('a', 0, 'red'), lineOf('b', 5, 'red'), lineOf('c', 10, 'red'), lineOf('d', 15, 'blue')]),
      ['a', 'b', 'c'],
      options,
    );
    if (!made || !('project' in made)) throw new Error('not made');
    const r = dissolveRedwork(made.project, ['a', 'd'], 'Linie');
    if (!r || !('project' in r)) throw new Error('not dissolved');
    expect(r.project.objects.map((o) => o.name)).toEqual(['Linie 1', 'Linie 2', 'Linie 3', 'd']);
    expect(r.project.objects[0]!.id).toBe('a');
    expect(new Set(r.selection).size).toBe(3);
    expect(r.selection[0]).toBe('a');
    expect(r.project.objects[2]!.path.subpaths[0]).not.toBe(made.project.objects[0]!.path.subpaths[2]);
    const params = r.project.objects[1]!.params as RunningParams;
    expect([params.route, params.redworkGapMm, params.stitchLenMm]).toEqual([undefined, undefined, 1]);
  });

  it.each<[string, DesignObject, unknown]>([
    ['a plain running line', lineOf('a', 0, 'red'), null],
    ['a locked redwork object', lineOf('a', 0, 'red', 'redwork', { locked: true }), null],
    [
      'a symmetric redwork object',
      lineOf('a', 0, 'red', 'redwork', { symmetry: { linkId: 'L', sourceId: 'a', variant: 0 } }),
      { refused: 'symmetry.dissolveFirst' },
    ],
  ])('%s is not split', (_n, o, expected) => {
    expect(dissolveRedwork(projectWith([o]), ['a'], 'Linie')).toEqual(expected);
  });
});

describe('redworkPathStart', () => {
  const xs = (path: Path) => path.subpaths.map((s) => s.anchors.map((a) => a.p.x + a.p.y * 100));
  const open5 = linePath(P(1, 0), P(2, 0), P(3, 0), P(4, 0), P(5, 0)).subpaths[0]!;
  const other = linePath(P(0, 1), P(0, 2)).subpaths[0]!;
  const closed = rectPath(0, 0, 1, 1).subpaths[0]!; // 0, 1, 101, 100
  const path: Path = { subpaths: [other, open5, closed] };
  it.each<[string, number, number, number[][]]>([
    [
      'the middle of five open anchors cuts into two of three',
      1,
      2,
      [
        [3, 4, 5],
        [1, 2, 3],
        [100, 200],
        [0, 1, 101, 100],
      ],
    ],
    [
      'the first anchor of an open sub-path moves it to the front',
      1,
      0,
      [
        [1, 2, 3, 4, 5],
        [100, 200],
        [0, 1, 101, 100],
      ],
    ],
    [
      'the last anchor of an open sub-path reverses it',
      1,
      4,
      [
        [5, 4, 3, 2, 1],
        [100, 200],
        [0, 1, 101, 100],
      ],
    ],
    [
      'a closed sub-path is rotated to begin there',
      2,
      2,
      [
        [101, 100, 0, 1],
        [100, 200],
        [1, 2, 3, 4, 5],
      ],
    ],
  ])('%s', (_n, sub, idx, expected) => {
    expect(xs(redworkPathStart(path, sub, idx))).toEqual(expected);
  });

  it.each([
    [0, 0],
    [3, 0],
    [-1, 0],
    [1, 5],
    [1, -1],
  ])('subpath %i, anchor %i leaves the path unchanged', (sub, idx) => {
    expect(redworkPathStart(path, sub, idx)).toBe(path);
  });
});
