import { beforeAll, describe, expect, it } from 'vitest';
import type { DesignObject, Point, Project } from '../model';
import type { FillParams, SatinParams } from '../model/params';
import { connectNodes, parseNodeKey, pathFollowUps, removalFollowUps, reverseSelection, setObjectPathStart } from './pathEdits';
import { bindFillGuide, refreshGuideCurves } from './fillGuides';
import { FILL, ids, line, projectWith, square, useTestEngine } from '../testing/fixtures';

beforeAll(useTestEngine);

const P = (x: number, y: number): Point => ({ x, y });
const pointsOf = (o: DesignObject) => o.path.subpaths.map((s) => s.anchors.map((a) => a.p));
const only = (p: Project, id: string) => p.objects.find((o) => o.id === id)!;

describe('connecting path ends', () => {
  it.each<[string, DesignObject[], string[], [string, string], { closed: boolean; points: Point[] } | null]>([
    [
      'two ends of a line with three anchors close it',
      [line('a', [P(0, 0), P(10, 0), P(10, 10)])],
      ['a'],
      ['a:0:0', 'a:0:2'],
      { closed: true, points: [P(0, 0), P(10, 0), P(10, 10)] },
    ],
    [
      'coinciding ends close with one anchor fewer',
      [line('a', [P(0, 0), P(10, 0), P(10, 10), P(0, 0)])],
      ['a'],
      ['a:0:3', 'a:0:0'],
      { closed: true, points: [P(0, 0), P(10, 0), P(10, 10)] },
    ],
    ['a line with two distinct anchors is refused', [line('a', [P(0, 0), P(10, 0), P(0, 0)])], ['a'], ['a:0:0', 'a:0:2'], null],
    ['a middle anchor is refused', [line('a', [P(0, 0), P(5, 0), P(10, 0)])], ['a'], ['a:0:1', 'a:0:2'], null],
    ['an unselected object is refused', [line('a', [P(0, 0), P(5, 0)]), line('b', [P(9, 0), P(20, 0)])], ['a'], ['a:0:1', 'b:0:0'], null],
  ])('%s', (_n, objects, selection, [ka, kb], expected) => {
    const [a, b] = parseNodeKey([ka, kb]);
    const r = connectNodes(projectWith(objects), selection, a!, b!);
    if (!expected) return expect(r).toBeNull();
    if (!r || !('project' in r)) throw new Error('not joined');
    const s = only(r.project, 'a').path.subpaths[0]!;
    expect({ closed: s.closed, points: s.anchors.map((x) => x.p) }).toEqual(expected);
  });

  it('joining the end of one line to the end of another reverses the second and removes its object', () => {
    const p = projectWith([line('a', [P(0, 0), P(10, 0)]), line('b', [P(30, 0), P(20, 0)], { params: { mode: 'running', stitchLenMm: 2.5 } })]);
    const r = connectNodes(p, ['a', 'b'], { id: 'a', sub: 0, idx: 1 }, { id: 'b', sub: 0, idx: 1 });
    if (!r || !('project' in r)) throw new Error('not joined');
    expect(ids(r.project)).toEqual(['a']);
    expect(pointsOf(r.project.objects[0]!)).toEqual([[P(0, 0), P(10, 0), P(20, 0), P(30, 0)]]);
    expect(r.selection).toEqual(['a']);
  });

  it('refuses symmetric objects with the translation key', () => {
    const a = line('a', [P(0, 0), P(10, 0)], { symmetry: { linkId: 'L', sourceId: 'a', variant: 0 } });
    expect(connectNodes(projectWith([a]), ['a'], { id: 'a', sub: 0, idx: 0 }, { id: 'a', sub: 0, idx: 1 })).toEqual({ refused: 'symmetry.dissolveFirst' });
  });

  it('reads node keys from the right, so ids may hold colons', () => {
    expect(parseNodeKey(['x:y:2:7', 'bad', 'a:-1:0'])).toEqual([{ id: 'x:y', sub: 2, idx: 7 }]);
  });
});

describe('stitch direction and start', () => {
  it('reversing a satin mirrors its width profile and locks the start', () => {
    const satin: SatinParams = {
      mode: 'satin',
      widthMm: 2,
      spacingMm: 0.4,
      underlay: 'none',
      widthProfile: [
        { position: 0, widthMm: 1 },
        { position: 1, widthMm: 3 },
      ],
    };
    const r = reverseSelection(projectWith([line('s', [P(0, 0), P(10, 0)], { params: satin })]), ['s']);
    const o = r.objects[0]!;
    expect((o.params as SatinParams).widthProfile).toEqual([
      { position: 0, widthMm: 3 },
      { position: 1, widthMm: 1 },
    ]);
    expect(pointsOf(o)).toEqual([[P(10, 0), P(0, 0)]]);
    expect(o.startLocked).toBe(true);
  });

  it('a redwork line started at a middle anchor splits into two open sub-paths through it', () => {
    const red = line('r', [P(0, 0), P(5, 0), P(10, 0)], { params: { mode: 'running', stitchLenMm: 2.5, route: 'redwork' } });
    const r = setObjectPathStart(projectWith([red]), 'r', 0, 1)!;
    expect(pointsOf(r.objects[0]!)).toEqual([
      [P(5, 0), P(10, 0)],
      [P(0, 0), P(5, 0)],
    ]);
  });

  it.each<[string, number, Point[] | null]>([
    ['the last anchor reverses a plain line', 2, [P(10, 0), P(5, 0), P(0, 0)]],
    ['a middle anchor of a plain line changes nothing', 1, null],
    ['the first anchor changes nothing', 0, null],
  ])('%s', (_n, idx, expected) => {
    const r = setObjectPathStart(projectWith([line('l', [P(0, 0), P(5, 0), P(10, 0)])]), 'l', 0, idx);
    expect(r && pointsOf(r.objects[0]!)[0]).toEqual(expected);
  });

  it('rotates a closed outline and its appliqué cover gaps', () => {
    const app = square('a', 0, 0, 10, {
      params: {
        mode: 'applique',
        placementStitchLenMm: 2,
        tackStitchLenMm: 2,
        coverStitch: 'satin',
        coverWidthMm: 3,
        coverSpacingMm: 0.4,
        coverRunStitchLenMm: 2,
        coverRunBean: false,
        fabricHex: '#ffffff',
        coverGaps: [{ sub: 0, from: 1, to: 3 }],
      },
    });
    const r = setObjectPathStart(projectWith([app]), 'a', 0, 2)!;
    expect(pointsOf(r.objects[0]!)[0]![0]).toEqual(P(10, 10));
    expect((r.objects[0]!.params as { coverGaps: unknown }).coverGaps).toEqual([{ sub: 0, from: 3, to: 1 }]);
  });
});

describe('follow-ups', () => {
  it('removing a followed path dissolves its generator and unbinds the guide, keeping the curve', () => {
    const fill = square('f', 0, 0, 10, { params: { ...FILL, guidePathId: 'g', guideCurve: [P(0, 0), P(1, 1)] } });
    const p = projectWith([fill, square('m', 0, 0, 10, { genId: 'G' })], { generators: { G: { kind: 'text', pathId: 'g' } } });
    const r = removalFollowUps(p, new Set(['g']));
    expect(r.generators).toBeUndefined();
    expect(only(r, 'm').genId).toBeUndefined();
    expect((only(r, 'f').params as FillParams).guidePathId).toBeUndefined();
    expect((only(r, 'f').params as FillParams).guideCurve).toEqual([P(0, 0), P(1, 1)]);
  });

  it('binding copies the guide line (a closed guide too); an edited guide refreshes it and drops the derived mark', () => {
    const p = projectWith([square('f', 0, 0, 20), square('g', 0, 0, 10, { params: { mode: 'none' } })]);
    const bound = bindFillGuide(p, 'f', 'g');
    expect((only(bound, 'f').params as FillParams).guideCurve!.length).toBeGreaterThan(3);
    expect(bindFillGuide(p, 'f', 'f')).toBe(p);
    const derived = {
      ...bound,
      objects: bound.objects.map((o) => (o.id === 'f' ? { ...o, params: { ...(o.params as FillParams), guideDerived: true as const } } : o)),
    };
    const r = pathFollowUps(derived, new Set(['g']), { dropDerived: true });
    expect((only(r, 'f').params as FillParams).guideDerived).toBeUndefined();
    expect(refreshGuideCurves(p, new Set(['g']))).toBe(p);
  });
});
