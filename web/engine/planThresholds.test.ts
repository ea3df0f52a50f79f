import { describe, expect, it } from 'vitest';
import { line, object, projectWith, rectPath, square, testSettings } from '../document/testing/fixtures';
import type { DesignObject, Path } from '../document/model';
import type { StitchParams } from '../document/model/params';
import { estimateStitches, isHeavyDesign, needsWorker, pathMetrics } from './planThresholds';

const fill = testSettings.fill as unknown as StitchParams;
const defaultSquare = (i: number, fields: Partial<DesignObject> = {}) => square(`s${i}`, (i % 4) * 12, Math.floor(i / 4) * 12, 10, { params: fill, ...fields });
const squares = (n: number) => Array.from({ length: n }, (_, i) => defaultSquare(i));

describe('path metrics', () => {
  it('measure the box with handles and the control polygon, closing closed sub-paths', () => {
    const curved: Path = {
      subpaths: [
        {
          closed: false,
          anchors: [
            { p: { x: 0, y: 0 }, hIn: null, hOut: { x: 0, y: 4 }, smooth: false },
            { p: { x: 3, y: 4 }, hIn: { x: 3, y: 8 }, hOut: null, smooth: false },
          ],
        },
        { closed: true, anchors: rectPath(10, 0, 2, 2).subpaths[0]!.anchors },
      ],
    };
    // open: 0,0 → 0,4 → 3,8 → 3,4 = 4 + 5 + 4; closed square: 8
    expect(pathMetrics(curved)).toEqual({ width: 12, height: 8, length: 21, anchors: 6, closed: true });
    expect(pathMetrics(curved)).toBe(pathMetrics(curved));
    expect(pathMetrics({ subpaths: [] })).toEqual({ width: 0, height: 0, length: 0, anchors: 0, closed: false });
  });
});

describe('thresholds', () => {
  it('estimate a default 10 mm fill square at about 444 stitches and 2,025 raster cells', () => {
    const e = estimateStitches([defaultSquare(0)]);
    expect(e.stitches).toBeCloseTo(444.0, 0);
    expect(e.rasterCells).toBe(2025);
    const big = object('b', rectPath(0, 0, 100, 100), { params: { ...fill, spacingMm: 0.24, maxStitchLenMm: 4, underlay: 'zigzag' } as StitchParams });
    expect(estimateStitches([big]).stitches).toBeCloseTo(2 * (10000 / 0.96 + (2 * Math.sqrt(20000)) / 0.24), 6);
    const broken = object('x', rectPath(0, 0, 1e300, 1e300), { params: fill });
    expect(estimateStitches([broken, defaultSquare(1)])).toEqual({ stitches: Infinity, rasterCells: Infinity });
  });

  const redwork = line(
    'r',
    [
      { x: 0, y: 0 },
      { x: 1, y: 0 },
    ],
    { params: { mode: 'running', stitchLenMm: 2.5, route: 'redwork' } },
  );
  const manyAnchors = object(
    'm',
    {
      subpaths: [
        {
          closed: true,
          anchors: Array.from({ length: 80 }, (_, i) => ({
            p: { x: Math.cos(i / 12.7) * 5, y: Math.sin(i / 12.7) * 5 },
            hIn: null,
            hOut: null,
            smooth: false,
          })),
        },
      ],
    },
    { params: { ...fill, underlay: 'none' } as StitchParams },
  );
  it.each<[string, DesignObject[], boolean, boolean]>([
    ['eleven visible default squares', squares(11), false, false],
    ['a twelfth visible square', squares(12), true, true],
    ['a twelfth square hidden', [...squares(11), defaultSquare(11, { visible: false })], false, false],
    ['a twelfth object in mode none', [...squares(11), defaultSquare(11, { params: { mode: 'none' } })], false, false],
    ['one tiny redwork line', [redwork], true, true],
    ['a 100 mm fill', [object('b', rectPath(0, 0, 100, 100), { params: fill })], true, true],
    ['a fill of 80 anchors', [manyAnchors], false, true],
  ])('%s: heavy %s, worker %s', (_, objects, heavy, worker) => {
    expect(isHeavyDesign(objects)).toBe(heavy);
    expect(needsWorker(objects)).toBe(worker);
    expect(needsWorker(projectWith(objects).objects)).toBe(worker);
  });

  it('count hidden objects only when asked to', () => {
    const hiddenRedwork = { ...redwork, visible: false };
    expect(needsWorker([hiddenRedwork])).toBe(false);
    expect(needsWorker([hiddenRedwork], true)).toBe(true);
  });
});
