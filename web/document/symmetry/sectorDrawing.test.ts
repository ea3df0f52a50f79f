import { beforeAll, describe, expect, it } from 'vitest';
import type { Anchor, Point } from '../model';
import { useTestEngine } from '../testing/fixtures';
import { closeAlongSectorEdge, closePathAlongSector, insideSector, joinedFreehandPath } from './sectorDrawing';

beforeAll(useTestEngine);

// Two lines at 0 and 90 degrees: sector 0 is the quarter x ≥ 0, y ≥ 0 (y down).
const axis = { center: { x: 0, y: 0 }, angleDeg: 0, count: 2 };
const c = (x: number, y: number): Anchor => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
const pts = (a: readonly Anchor[]) => a.map((x) => [x.p.x, x.p.y]);
/** Three quarters of a circle about (10, 10), from above the sector round to its left. */
const stroke = (): Point[] =>
  Array.from({ length: 61 }, (_, i) => {
    const t = (i / 60) * Math.PI * 1.5 - Math.PI / 2;
    return { x: 10 + 25 * Math.cos(t), y: 10 + 25 * Math.sin(t) };
  });

describe('closing along the sector edge', () => {
  it.each([
    {
      name: 'ends on both edges: the centre goes in between',
      anchors: [c(10, 0), c(10, 10), c(0, 10)],
      expected: [
        [10, 0],
        [10, 10],
        [0, 10],
        [0, 0],
      ],
    },
    {
      name: 'a leading stretch along the edge is dropped',
      anchors: [c(20, 0), c(10, 0), c(10, 10), c(0, 10)],
      expected: [
        [10, 0],
        [10, 10],
        [0, 10],
        [0, 0],
      ],
    },
    {
      name: 'ends on one edge line close straight along it',
      anchors: [c(5, 0), c(8, 6), c(12, 0)],
      expected: [
        [5, 0],
        [8, 6],
        [12, 0],
      ],
    },
  ])('$name', ({ anchors, expected }) => {
    const closed = closeAlongSectorEdge({ anchors, closed: false }, axis, 0);
    expect(closed.closed).toBe(true);
    expect(pts(closed.anchors)).toEqual(expected);
    expect(closed.anchors[0]!.hIn).toBeNull();
  });

  it('a path of two anchors gets a smooth middle anchor', () => {
    const curve = {
      anchors: [
        { ...c(5, 0), hOut: { x: 5, y: 8 } },
        { ...c(15, 0), hIn: { x: 15, y: 8 } },
      ],
      closed: false,
    };
    const closed = closeAlongSectorEdge(curve, axis, 0);
    expect(closed.anchors).toHaveLength(3);
    expect(closed.anchors[1]).toMatchObject({ p: { x: 10, y: 6 }, smooth: true });
  });

  it('a path along the edge only is left as it was', () => {
    const edge = { anchors: [c(5, 0), c(10, 0)], closed: false };
    expect(closeAlongSectorEdge(edge, axis, 0)).toBe(edge);
  });

  it('a pen path with both ends outside is clipped and closed; one with an end inside is kept', () => {
    const across = { subpaths: [{ anchors: [c(20, -10), c(20, 20), c(-10, 20)], closed: false }] };
    const closed = closePathAlongSector(across, axis, 0);
    expect(closed.subpaths).toHaveLength(1);
    expect(closed.subpaths[0]!.closed).toBe(true);
    for (const a of closed.subpaths[0]!.anchors) expect(insideSector(axis, 0, a.p)).toBe(true);
    const half = { subpaths: [{ anchors: [c(20, 5), c(20, 20), c(-10, 20)], closed: false }] };
    expect(closePathAlongSector(half, axis, 0)).toBe(half);
  });
});

describe('freehand in a joined sector', () => {
  const options = { smoothing: 0.3, autoClose: true, toleranceMm: 1.5 };
  it('an open running stroke from outside to outside comes out closed along the edge; a satin stroke stays open', () => {
    const running = joinedFreehandPath(stroke(), axis, 0, { ...options, satin: false });
    const satin = joinedFreehandPath(stroke(), axis, 0, { ...options, satin: true });
    expect(running?.subpaths.map((s) => s.closed)).toEqual([true]);
    expect(satin?.subpaths.every((s) => !s.closed)).toBe(true);
    for (const s of [...running!.subpaths, ...satin!.subpaths]) for (const a of s.anchors) expect(insideSector(axis, 0, a.p)).toBe(true);
  });

  it('gives nothing for a stroke under 1.5 mm across or of one point', () => {
    expect(
      joinedFreehandPath(
        [
          { x: 5, y: 5 },
          { x: 5.5, y: 5.5 },
          { x: 6, y: 5 },
        ],
        axis,
        0,
        { ...options, satin: false },
      ),
    ).toBeNull();
    expect(joinedFreehandPath([{ x: 5, y: 5 }], axis, 0, { ...options, satin: false })).toBeNull();
  });
});
