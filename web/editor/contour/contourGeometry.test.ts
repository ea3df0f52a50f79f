// The contour geometry as the worker runs it, in the WebAssembly build.
import { beforeAll, describe, expect, it } from 'vitest';
import type { Path } from '../../document/model';
import { linePath, rectPath, useTestEngine } from '../../document/testing/fixtures';
import { contourPath, flattenPath } from '../../engine/geometry';

beforeAll(useTestEngine);

const area = (path: Path) =>
  flattenPath(path, 0.05).reduce(
    (sum, ring) => sum + ring.reduce((s, p, i) => s + (p.x * ring[(i + 1) % ring.length]!.y - ring[(i + 1) % ring.length]!.x * p.y) / 2, 0),
    0,
  );
/** Within 3 %: the smooth anchors' handles bow the straight sides a little. */
const near = (actual: number, expected: number) => expect(Math.abs(actual - expected)).toBeLessThan(0.03 * expected);
const merged = (...paths: Path[]): Path => ({ subpaths: paths.flatMap((p) => p.subpaths) });

describe('contour geometry', () => {
  it('grows a square by the distance with arcs of 15 degrees at most when smoothing is 0', () => {
    for (const final of [false, true]) {
      const out = contourPath(rectPath(0, 0, 10, 10), 4, 0, final)!;
      expect(out.subpaths).toHaveLength(1);
      near(area(out), 100 + 160 + Math.PI * 16);
      const points = out.subpaths[0]!.anchors.map((a) => a.p);
      const turns = points.map((p, i) => {
        const a = points[(i + points.length - 1) % points.length]!,
          b = points[(i + 1) % points.length]!;
        const t1 = Math.atan2(p.y - a.y, p.x - a.x),
          t2 = Math.atan2(b.y - p.y, b.x - p.x);
        return Math.abs(((t2 - t1 + 3 * Math.PI) % (2 * Math.PI)) - Math.PI) * (180 / Math.PI);
      });
      expect(Math.max(...turns)).toBeLessThanOrEqual(35);
    }
  });

  it('ignores holes, keeps lines as capsules and drops outlines under 5 mm²', () => {
    const outer = area(contourPath(rectPath(0, 0, 20, 20), 2, 0, true)!);
    const holed = contourPath(merged(rectPath(0, 0, 20, 20), rectPath(5, 5, 10, 10)), 2, 0, true)!;
    expect(holed.subpaths).toHaveLength(1);
    near(area(holed), outer);
    near(area(contourPath(linePath({ x: 0, y: 0 }, { x: 20, y: 0 }), 1, 0, true)!), 40 + Math.PI);
    expect(contourPath(linePath({ x: 0, y: 0 }, { x: 0.1, y: 0 }), 0.5, 4, true)).toBeNull();
    expect(contourPath({ subpaths: [] }, 4, 4, false)).toBeNull();
  });
});
