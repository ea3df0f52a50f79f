import { beforeAll, describe, expect, it } from 'vitest';
import casesText from '../../../engine/model/symmetry_transforms_cases.json?raw';
import { applyAffine } from '../affine';
import type { DesignObject, SymmetryAxis } from '../model';
import type { FillParams } from '../model/params';
import { loadTestEngine } from '../testing/engine';
import { canBeSymmetrySource, mirrorLineEnds, similarityBetween, symmetryTransforms, transformObject, transformParams } from './symmetry';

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
const fill: FillParams = {
  mode: 'fill',
  angleDeg: 30,
  spacingMm: 0.24,
  maxStitchLenMm: 4,
  pullCompMm: 0.2,
  underlay: 'zigzag',
  gradient: { colorId: 'c2', position: 0.5, width: 0.3 },
  guidePathId: 'guide',
  guideCurve: [
    { x: 1, y: 2 },
    { x: 3, y: 4 },
  ],
};
interface TransformCase {
  name: string;
  axis: SymmetryAxis;
  transforms?: number[][];
  error?: string;
}
const table = JSON.parse(casesText) as { tolerance: number; cases: TransformCase[] };

beforeAll(loadTestEngine);

const round = (p: { x: number; y: number }) => ({ x: Math.round(p.x * 1e9) / 1e9 + 0, y: Math.round(p.y * 1e9) / 1e9 + 0 });

describe('symmetry axes', () => {
  // The engine's test runs the same table natively.
  it.each(table.cases.map((c) => [c.name, c] as const))('%s', (_name, c) => {
    if (c.error !== undefined) {
      expect(() => symmetryTransforms(c.axis)).toThrow(expect.objectContaining({ code: 'symmetry.invalidAxis', message: c.error }));
      return;
    }
    const transforms = symmetryTransforms(c.axis);
    expect(transforms).toHaveLength(c.transforms!.length);
    transforms.forEach((m, v) =>
      m.forEach((x, i) => expect(Math.abs(x - c.transforms![v]![i]!), `variant ${v} entry ${i}`).toBeLessThanOrEqual(table.tolerance)),
    );
  });

  it('mirrors across the x axis with one line, and rotates and mirrors with three', () => {
    const [identity, mirror] = symmetryTransforms(axis());
    expect(identity).toEqual([1, 0, 0, 1, 0, 0]);
    expect(mirror).toEqual([1, 0, 0, -1, 0, 0]);
    expect(applyAffine(mirror!, { x: 10, y: 5 })).toEqual({ x: 10, y: -5 });

    const three = symmetryTransforms(axis({ count: 3, center: { x: 5, y: 5 } }));
    expect(three).toHaveLength(6);
    const images = three.map((m) => round(applyAffine(m, { x: 15, y: 5 })));
    expect(images.slice(0, 3)).toEqual([
      { x: 15, y: 5 },
      round({ x: 5 + 10 * Math.cos((2 * Math.PI) / 3), y: 5 + 10 * Math.sin((2 * Math.PI) / 3) }),
      round({ x: 5 + 10 * Math.cos((4 * Math.PI) / 3), y: 5 + 10 * Math.sin((4 * Math.PI) / 3) }),
    ]);
    for (const m of three) expect(round(applyAffine(m, { x: 5, y: 5 }))).toEqual({ x: 5, y: 5 });
    expect(
      three
        .slice(3)
        .map((m) => m[0] * m[3] - m[1] * m[2])
        .map(Math.round),
    ).toEqual([-1, -1, -1]);
  });

  it.each<[string, Partial<SymmetryAxis>, string]>([
    ['an infinite angle', { angleDeg: Infinity }, 'invalid symmetry axis'],
    ['a centre beyond 1e7', { center: { x: 2e7, y: 0 } }, 'invalid symmetry axis'],
    ['13 lines', { count: 13 }, 'invalid symmetry count'],
    ['1.5 lines', { count: 1.5 }, 'invalid symmetry count'],
  ])('refuses %s', (_name, extra, message) => {
    expect(() => symmetryTransforms(axis(extra))).toThrow(message);
  });

  it('draws mirror line k through the centre at its angle', () => {
    expect(mirrorLineEnds(axis({ count: 2, center: { x: 1, y: 1 } }), 1, 10).map(round)).toEqual([
      { x: 1, y: -9 },
      { x: 1, y: 11 },
    ]);
  });
});

describe('carrying objects', () => {
  it('turns a mirrored fill to 150 degrees, flips its gradient and moves its curves', () => {
    const mirror = symmetryTransforms(axis())[1]!;
    const mirrored = transformParams(fill, mirror);
    expect(mirrored).toMatchObject({
      angleDeg: 150,
      gradient: { reversed: true },
      guideCurve: [
        { x: 1, y: -2 },
        { x: 3, y: -4 },
      ],
    });
    expect(mirrored.guidePathId).toBeUndefined();
    expect(transformParams(mirrored, mirror).gradient!.reversed).toBeUndefined();
    const satin = { mode: 'satin' as const, widthMm: 2, spacingMm: 0.3, underlay: 'none' as const };
    expect(transformParams(satin, mirror)).toBe(satin);
  });

  it('carries the path, rotation, parameters and stitch frame of an object', () => {
    const source: DesignObject = {
      id: 's',
      name: 's',
      colorId: 'c1',
      visible: true,
      locked: false,
      rotationDeg: 10,
      params: fill,
      paramsByMode: { quilt: { mode: 'quilt', pattern: 'lines', sizeMm: 10, angleDeg: 20, stitchLenMm: 2.5, style: 'plain', frame: true } },
      path: { subpaths: [{ closed: false, anchors: [{ p: { x: 10, y: 5 }, hIn: null, hOut: { x: 11, y: 6 }, smooth: false }] }] },
    };
    const copy = transformObject(source, symmetryTransforms(axis())[1]!);
    expect(copy.path.subpaths[0]!.anchors[0]).toEqual({ p: { x: 10, y: -5 }, hIn: null, hOut: { x: 11, y: -6 }, smooth: false });
    expect(copy.rotationDeg).toBe(350);
    expect(copy.stitchPlacement).toEqual([1, 0, 0, -1, 0, 0]);
    expect(copy.paramsByMode!.quilt!).toMatchObject({ angleDeg: 160 });
    expect(source.path.subpaths[0]!.anchors[0]!.p).toEqual({ x: 10, y: 5 });
  });

  it('lets only drawn, unlocked objects of mirrorable modes become sources', () => {
    const base: DesignObject = { id: 'o', name: 'o', colorId: 'c', path: { subpaths: [] }, params: fill, visible: true, locked: false };
    const project = {
      generators: {
        sh: { kind: 'shape', shape: 'rect', box: { x: 0, y: 0, w: 1, h: 1 }, params: {}, colorId: 'c', stitch: fill, name: 'R' } as const,
        tx: { kind: 'text' } as never,
      },
    };
    expect(
      [
        base,
        { ...base, locked: true },
        { ...base, params: { mode: 'manual' as const } },
        { ...base, registration: true as const },
        { ...base, genId: 'sh' },
        { ...base, genId: 'tx' },
        { ...base, genId: 'primary~' },
      ].map((o) => canBeSymmetrySource(project, o)),
    ).toEqual([true, false, false, false, true, false, true]);
  });
});

describe('similarity between paths', () => {
  const anchor = (x: number, y: number, hOut: { x: number; y: number } | null = null) => ({ p: { x, y }, hIn: null, hOut, smooth: false });
  const path = (...anchors: ReturnType<typeof anchor>[]) => ({ subpaths: [{ closed: false, anchors }] });
  it('finds the transform between like outlines, also along one line, and nothing between unlike ones', () => {
    const a = path(anchor(0, 0, { x: 1, y: 1 }), anchor(4, 0), anchor(4, 3));
    const moved = path(anchor(10, 0, { x: 9, y: 1 }), anchor(6, 0), anchor(6, 3));
    expect(similarityBetween(a, moved)).toEqual([-1, 0, 0, 1, 10, 0]);
    expect(similarityBetween(path(anchor(0, 0), anchor(2, 0)), path(anchor(1, 1), anchor(1, 3)))).toEqual([0, 1, -1, 0, 1, 1]);
    expect(similarityBetween(a, path(anchor(0, 0), anchor(4, 0), anchor(4, 3)))).toBeUndefined();
    expect(similarityBetween(a, path(anchor(0, 0, { x: 1, y: 1 }), anchor(4, 0), anchor(5, 3)))).toBeUndefined();
  });
});
