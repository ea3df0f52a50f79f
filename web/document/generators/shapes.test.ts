import { beforeAll, describe, expect, it } from 'vitest';
import type { DesignObject, ShapeGenerator } from '../model';
import { generateShapePath, shapeGeneratorObject, shapeGeneratorPath, trapezoidAngleRange } from './shapes';
import { loadTestEngine } from '../testing/engine';

beforeAll(async () => {
  await loadTestEngine();
});

const generator = (extra: Partial<ShapeGenerator> = {}): ShapeGenerator => ({
  kind: 'shape',
  shape: 'rect',
  box: { x: 0, y: 0, w: 10, h: 20 },
  params: {},
  colorId: 'c1',
  stitch: { mode: 'fill', angleDeg: 30, spacingMm: 0.24, maxStitchLenMm: 4, pullCompMm: 0.2, underlay: 'zigzag', guidePathId: 'guide' },
  name: 'Rectangle',
  ...extra,
});
const points = (g: ShapeGenerator) => shapeGeneratorPath(g).subpaths[0]!.anchors.map((a) => [a.p.x, a.p.y].map((v) => Math.round(v * 1e9) / 1e9 + 0));

describe('shape outlines through the binding', () => {
  it('builds each kind in its box and clamps its parameters', () => {
    expect(generateShapePath('rect', { x: 1, y: 2, w: 3, h: 4 }).subpaths[0]!.anchors.map((a) => a.p)).toEqual([
      { x: 1, y: 2 },
      { x: 4, y: 2 },
      { x: 4, y: 6 },
      { x: 1, y: 6 },
    ]);
    expect(generateShapePath('polygon', { x: 0, y: 0, w: 10, h: 10 }, { points: 30 }).subpaths[0]!.anchors).toHaveLength(24);
    expect(generateShapePath('donut', { x: 0, y: 0, w: 10, h: 10 }).subpaths).toHaveLength(2);
    expect(generateShapePath('nothing', { x: 0, y: 0, w: 10, h: 10 }).subpaths).toEqual([]);
    expect(trapezoidAngleRange({ w: 10, h: 10 })).toEqual({ min: 64, max: 90 });
  });
});

describe('shape generators', () => {
  it('turns, reverses and restarts the outline as the generator says', () => {
    expect(points(generator({ rotationDeg: 90 }))).toEqual([
      [15, 5],
      [15, 15],
      [-5, 15],
      [-5, 5],
    ]);
    expect(points(generator({ pathReversed: true }))).toEqual([
      [0, 20],
      [10, 20],
      [10, 0],
      [0, 0],
    ]);
    expect(points(generator({ pathStart: { sub: 0, near: { x: 9, y: 19 } } }))).toEqual([
      [10, 20],
      [0, 20],
      [0, 0],
      [10, 0],
    ]);
    expect(points(generator({ pathStart: { sub: 3, near: { x: 9, y: 19 } } }))).toEqual(points(generator()));
  });

  it('derives one object: a rotation turns only the outline, a placement the stitch parameters too', () => {
    const previous: DesignObject = {
      id: 'o1',
      name: 'My box',
      colorId: 'old',
      path: { subpaths: [] },
      params: { mode: 'none' },
      visible: false,
      locked: true,
      groupId: 'g',
      stopAfter: true,
    };
    const [turned] = shapeGeneratorObject('gen', generator({ rotationDeg: 90 }), [previous]);
    expect(turned).toMatchObject({ id: 'o1', name: 'My box', colorId: 'c1', visible: false, locked: true, groupId: 'g', genId: 'gen', stopAfter: true });
    expect(turned.params).toEqual(generator().stitch);
    expect(turned.params).not.toBe(generator().stitch);
    const [placed] = shapeGeneratorObject('gen', generator({ placement: [0, 1, -1, 0, 0, 0] }));
    expect(placed).toMatchObject({ name: 'Rectangle', visible: true, locked: false, genId: 'gen' });
    expect(placed.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(placed.params).toMatchObject({ angleDeg: 120, guidePathId: 'guide' });
    expect(placed.path.subpaths[0]!.anchors[1]!.p).toEqual({ x: 0, y: 10 });
  });
});
