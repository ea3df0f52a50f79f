import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';
import { instantiateEngine } from './engine';
import {
  PolylineWalker,
  RingIndex,
  centerlinesOf,
  cubicBezier,
  mapFillGuides,
  pathPointMapper,
  splitPathByLine,
  booleanPaths,
  fitBezierPath,
  knockoutPaths,
  removeHoles,
  ringsToPath,
  splitIntoParts,
  booleanPolygons,
  flattenPath,
  flattenSubpaths,
  installGeometryEngine,
  mapPath,
  nearestOnPath,
  offsetRings,
  pathBounds,
  pathDistance,
  pathToRings,
  rectanglePath,
  resamplePolyline,
  resetGeometryCaches,
  restartSubpath,
  reversePath,
  ringsArea,
  translatePath,
  type Path,
} from './geometry';

const wasmPath = fileURLToPath(new URL('../../build/wasm/engine/wasm/tessaline-engine.wasm', import.meta.url));

beforeAll(async () => {
  installGeometryEngine(await instantiateEngine(new WebAssembly.Module(readFileSync(wasmPath))));
});

const arch: Path = {
  subpaths: [
    {
      closed: false,
      anchors: [
        { p: { x: 0, y: 0 }, hIn: null, hOut: { x: 0, y: 8 }, smooth: false },
        { p: { x: 10, y: 0 }, hIn: { x: 10, y: 8 }, hOut: null, smooth: false },
      ],
    },
  ],
};

describe('geometry through the binding', () => {
  it('flattens, bounds and caches per path record', () => {
    const square = rectanglePath(0, 0, 10, 10);
    expect(flattenPath(square)).toEqual([
      [
        { x: 0, y: 0 },
        { x: 10, y: 0 },
        { x: 10, y: 10 },
        { x: 0, y: 10 },
      ],
    ]);
    const cached = flattenPath(square);
    expect(flattenPath(square)).toBe(cached);
    resetGeometryCaches();
    expect(flattenPath(square)).not.toBe(cached);
    expect(flattenPath(square)).toEqual(cached);
    expect(flattenSubpaths(square)[0]?.closed).toBe(true);
    const curve = flattenPath(arch, 0.05)[0]!;
    expect(curve.length).toBeGreaterThan(8);
    const b = pathBounds(arch);
    expect(b.minX).toBe(0);
    expect(b.maxY).toBeCloseTo(6, 0);
    expect(pathBounds({ subpaths: [] }).minX).toBeGreaterThan(pathBounds({ subpaths: [] }).maxX);
  });

  it('reads rings even-odd and combines polygons', () => {
    const bowTie: Path = {
      subpaths: [
        {
          closed: true,
          anchors: [
            [0, 0],
            [10, 10],
            [10, 0],
            [0, 10],
          ].map(([x, y]) => ({ p: { x: x!, y: y! }, hIn: null, hOut: null, smooth: false })),
        },
      ],
    };
    const tie = pathToRings(bowTie);
    expect(tie).toHaveLength(2);
    expect(ringsArea(tie)).toBeCloseTo(50, 3);
    const ring = tie[0]![0]!;
    expect(ring[0]).toEqual(ring[ring.length - 1]);
    const square = pathToRings(rectanglePath(0, 0, 10, 10));
    expect(ringsArea(booleanPolygons('difference', square, tie))).toBeCloseTo(50, 3);
    expect(ringsArea(booleanPolygons('union', square, pathToRings(rectanglePath(5, 0, 10, 10))))).toBeCloseTo(150, 3);
  });

  it('offsets, resamples, indexes rings and finds nearest points', () => {
    const inset = offsetRings(
      [
        [
          { x: 0, y: 0 },
          { x: 10, y: 0 },
          { x: 10, y: 10 },
          { x: 0, y: 10 },
        ],
      ],
      -4,
    );
    expect(inset).toHaveLength(1);
    expect(
      resamplePolyline(
        [
          { x: 0, y: 0 },
          { x: 10, y: 0 },
        ],
        3,
      ),
    ).toHaveLength(4);
    const index = new RingIndex([
      [
        { x: 0, y: 0 },
        { x: 10, y: 0 },
        { x: 10, y: 10 },
        { x: 0, y: 10 },
      ],
    ]);
    expect(index.contains({ x: 5, y: 5 })).toBe(true);
    expect(index.distance({ x: 5, y: 7 })).toBe(3);
    expect(index.segmentCuts({ x: -5, y: 5 }, { x: 15, y: 5 })).toEqual([0, 0.25, 0.75, 1]);
    index.dispose();
    expect(() => index.contains({ x: 1, y: 1 })).toThrow(/dispose/);
    const other = translatePath(rectanglePath(0, 0, 2, 2), 5, 0);
    const d = pathDistance(rectanglePath(0, 0, 2, 2), other);
    expect(d?.distance).toBe(3);
    expect(pathDistance(other, other)?.distance).toBe(0);
    expect(nearestOnPath(other, { x: 0, y: 1 })).toEqual({ x: 5, y: 1 });
  });

  it('combines paths, keeps the curves and keeps unchanged records', () => {
    const circle: Path = {
      subpaths: [
        {
          closed: true,
          anchors: [
            [5, 0, 0, 1],
            [0, 5, -1, 0],
            [-5, 0, 0, -1],
            [0, -5, 1, 0],
          ].map(([x, y, tx, ty]) => {
            const k = 0.5522847498 * 5;
            return { p: { x: x!, y: y! }, hIn: { x: x! - tx! * k, y: y! - ty! * k }, hOut: { x: x! + tx! * k, y: y! + ty! * k }, smooth: true };
          }),
        },
      ],
    };
    const far = rectanglePath(20, 0, 2, 2);
    const union = booleanPaths('union', [circle, far]);
    expect(union?.subpaths).toHaveLength(2);
    expect(union?.subpaths).toContainEqual(circle.subpaths[0]);
    expect(booleanPaths('intersect', [rectanglePath(0, 0, 1, 1), far])).toBeNull();
    const [a, b] = knockoutPaths([far, circle]);
    expect(a).toBe(far);
    expect(b).toBe(circle);
    expect(splitIntoParts(circle)[0]).toBe(circle);
    expect(removeHoles(circle).path).toBe(circle);
    const back = ringsToPath(pathToRings(rectanglePath(0, 0, 4, 4)));
    expect(back?.subpaths[0]?.anchors).toHaveLength(4);
    const fitted = fitBezierPath(
      [
        { x: 0, y: 0 },
        { x: 1, y: 0.5 },
        { x: 2, y: 0.8 },
        { x: 3, y: 0.5 },
        { x: 4, y: 0 },
      ],
      false,
      0.05,
    );
    expect(fitted.anchors[0]?.p).toEqual({ x: 0, y: 0 });
    const walker = new PolylineWalker(
      [
        { x: 0, y: 0 },
        { x: 10, y: 0 },
      ],
      false,
    );
    expect(walker.length).toBe(10);
    expect(walker.at(4).p).toEqual({ x: 4, y: 0 });
    walker.dispose();
  });

  it('finds centre lines, cuts paths with a line and maps edits', () => {
    const bar = [
      [
        { x: 0, y: 0 },
        { x: 20, y: 0 },
        { x: 20, y: 2 },
        { x: 0, y: 2 },
      ],
    ];
    const lines = centerlinesOf(bar);
    expect(lines).toHaveLength(1);
    expect(lines[0]!.widths).toHaveLength(lines[0]!.points.length);
    const square = rectanglePath(0, 0, 10, 10);
    expect(
      splitPathByLine(square, [
        { x: 3, y: 2 },
        { x: 3, y: 8 },
      ]),
    ).toHaveLength(2);
    expect(
      splitPathByLine(square, [
        { x: 20, y: 0 },
        { x: 20, y: 5 },
      ])[0],
    ).toBe(square);
    const f = pathPointMapper(square, translatePath(square, 2, 3));
    expect(f?.({ x: 1, y: 1 })).toEqual({ x: 3, y: 4 });
    const bent = mapPath(square, (p) => (p.x === 10 && p.y === 10 ? { x: 12, y: 10 } : p));
    expect(pathPointMapper(square, bent)).toBeNull();
    const fill = { params: { mode: 'fill', guideCurve: [{ x: 1, y: 1 }] } };
    expect(mapFillGuides(fill, (p) => ({ x: p.x + 1, y: p.y })).params.guideCurve).toEqual([{ x: 2, y: 1 }]);
    const satin = { params: { mode: 'satin' } };
    expect(mapFillGuides(satin, (p) => p)).toBe(satin);
  });

  it('edits paths structurally without touching the input', () => {
    const moved = mapPath(arch, (p) => ({ x: p.x * 2, y: p.y }));
    expect(moved.subpaths[0]!.anchors[1]!.hIn).toEqual({ x: 20, y: 8 });
    expect(moved.subpaths[0]!.anchors[0]!.hIn).toBeNull();
    const reversed = reversePath(arch);
    expect(reversed.subpaths[0]!.anchors[0]!.p).toEqual({ x: 10, y: 0 });
    expect(reversed.subpaths[0]!.anchors[0]!.hOut).toEqual({ x: 10, y: 8 });
    const square = rectanglePath(0, 0, 1, 1);
    expect(restartSubpath(square, 0, 2).subpaths[0]!.anchors[0]!.p).toEqual({ x: 1, y: 1 });
    expect(restartSubpath(square, 0, 0)).toBe(square);
    expect(restartSubpath(arch, 0, 1).subpaths[0]!.anchors[0]!.p).toEqual({ x: 10, y: 0 });
    expect(arch.subpaths[0]!.anchors[0]!.p).toEqual({ x: 0, y: 0 });
  });

  it('evaluates, splits and flattens one cubic', () => {
    const c = { p0: { x: 0, y: 0 }, p1: { x: 0, y: 8 }, p2: { x: 10, y: 8 }, p3: { x: 10, y: 0 } };
    expect(cubicBezier.at(c, 0.5)).toEqual({ x: 5, y: 6 });
    const [left, right] = cubicBezier.split(c, 0.3);
    expect(left.p3).toEqual(right.p0);
    for (const t of [0, 0.25, 0.6, 1]) {
      const near = (a: { x: number; y: number }, b: { x: number; y: number }) => Math.hypot(a.x - b.x, a.y - b.y) < 1e-12;
      expect(near(cubicBezier.at(left, t), cubicBezier.at(c, 0.3 * t))).toBe(true);
      expect(near(cubicBezier.at(right, t), cubicBezier.at(c, 0.3 + 0.7 * t))).toBe(true);
    }
    // The flattened segment is the arch's own flattening, within 0.01 mm of the curve.
    const points = cubicBezier.flatten(c, 0.01);
    expect(points).toEqual(flattenPath(arch, 0.01)[0]);
    expect(points.at(-1)).toEqual(c.p3);
  });
});
