// The direction test pattern's geometry.
import { describe, expect, it } from 'vitest';
import { donutObjects } from './testPattern';

describe('donutObjects', () => {
  let n = 0;
  const objects = donutObjects('c', { ring: 'Ring', tick: 'Hour' }, () => `o${n++}`);
  const round = (p: { x: number; y: number }) => ({ x: Math.round(p.x * 100) / 100 + 0, y: Math.round(p.y * 100) / 100 + 0 });

  it('makes a ring of two circles with four angle lines across it', () => {
    const [ring] = objects;
    expect(ring!.path.subpaths.map((s) => round(s.anchors[0]!.p))).toEqual([
      { x: 0, y: -24.8 },
      { x: 0, y: -14.8 },
    ]);
    expect(round(ring!.path.subpaths[0]!.anchors[0]!.hOut!)).toEqual({ x: 13.7, y: -24.8 });
    const lines = (ring!.params as unknown as { fillAngleLines: { start: { x: number; y: number }; end: { x: number; y: number } }[] }).fillAngleLines;
    expect(lines.map((l) => [round(l.start), round(l.end)])[1]).toEqual([
      { x: 13.8, y: 0 },
      { x: 25.8, y: 0 },
    ]);
  });

  it("marks 12 o'clock longer than 9 to 3 and sews the marks as bean stitch", () => {
    const ticks = objects.slice(1);
    expect(ticks.map((o) => o.name)).toEqual(['Hour 12', 'Hour 9', 'Hour 10', 'Hour 11', 'Hour 1', 'Hour 2', 'Hour 3']);
    expect(ticks[0]!.path.subpaths[0]!.anchors.map((a) => round(a.p))).toEqual([
      { x: 0, y: -13.8 },
      { x: 0, y: -9.3 },
    ]);
    expect(ticks[1]!.path.subpaths[0]!.anchors.map((a) => round(a.p))).toEqual([
      { x: -13.8, y: 0 },
      { x: -11.3, y: 0 },
    ]);
    expect(ticks[0]!.params).toEqual({ mode: 'running', stitchLenMm: 1.5, bean: true });
  });
});
