import { describe, expect, it } from 'vitest';
import type { StitchParams } from '../../document/model/params';
import { linePath, object, rectPath } from '../../document/testing/fixtures';
import { coveredPath, objectView, satinCapEnds } from './objectViews';

const palette = [{ id: 'c', hex: '#123456', name: 'C' }];
const square = (params: Partial<StitchParams> & { mode: StitchParams['mode'] }, fields = {}) =>
  object('o', rectPath(0, 0, 10, 10), { colorId: 'c', params: params as StitchParams, ...fields });
const at = { scale: 2, stitchView: false, selected: false };

describe('object views', () => {
  it.each([
    { name: 'fill: filled in its thread colour', o: square({ mode: 'fill' }), view: { fill: '#123456', strokeWidth: 0.6 } },
    {
      name: 'open satin: a stroke of its width, round ends with foam',
      o: object('o', linePath({ x: 0, y: 0 }, { x: 9, y: 0 }), { colorId: 'c', params: { mode: 'satin', widthMm: 3, foam: true } as StitchParams }),
      view: { fill: 'none', strokeWidth: 3, cap: 'round' },
    },
    {
      name: 'appliqué without cover: the fabric with a dashed line',
      o: square({ mode: 'applique', coverStitch: 'none', fabricHex: '#eeddcc' } as never),
      view: { fill: '#eeddcc', dash: [1.5, 1.1] },
    },
    {
      name: 'appliqué with satin cover: the cover width',
      o: square({ mode: 'applique', coverStitch: 'satin', coverWidthMm: 2.5, fabricHex: '#eeddcc' } as never),
      view: { strokeWidth: 2.5 },
    },
    { name: 'quilt: a faint fill', o: square({ mode: 'quilt' }), view: { fill: '#123456', fillOpacity: 0.08 } },
    { name: 'none: a grey dashed outline', o: square({ mode: 'none' }), view: { stroke: '#7d8494', fill: 'none' } },
    { name: 'manual: dots at the anchors', o: square({ mode: 'manual' }), view: { dots: 0.8 } },
    { name: 'locked objects fade', o: square({ mode: 'running' }, { locked: true }), view: { opacity: 0.75, fill: 'none' } },
  ])('$name', ({ o, view }) => {
    expect(objectView(o, palette, at)).toMatchObject(view);
  });

  const open = linePath({ x: 0, y: 0 }, { x: 9, y: 0 });
  it.each([
    [
      'both',
      {},
      [
        { x: 0, y: 0 },
        { x: 9, y: 0 },
      ],
    ],
    ['start', {}, [{ x: 0, y: 0 }]],
    ['end', {}, [{ x: 9, y: 0 }]],
    [
      'auto',
      {},
      [
        { x: 0, y: 0 },
        { x: 9, y: 0 },
      ],
    ],
    ['none', {}, []],
    [undefined, {}, []],
    ['both', { tiltDeg: 12 }, []],
  ] as const)('an open satin with cap %s (%o) is capped at %o', (cap, more, ends) => {
    expect(satinCapEnds(open, { cap, ...more })).toEqual(ends);
    const v = objectView(object('o', open, { colorId: 'c', params: { mode: 'satin', widthMm: 3, cap, ...more } as StitchParams }), palette, at);
    expect(v.caps).toEqual(ends.length ? { at: ends, radius: 1.5 } : null);
  });

  it('a closed satin gets no caps', () => {
    expect(satinCapEnds(rectPath(0, 0, 10, 10), { cap: 'both' })).toEqual([]);
  });

  it.each([
    ['rows along the fill angle, 6 px apart at least', { pattern: 'standard' }, { angleDeg: 30, gapMm: 3, shape: 'straight' }],
    ['crossed rows for a crosshatch', { pattern: 'crosshatch' }, { angleDeg: 30, gapMm: 3, shape: 'crossed' }],
    ['zigzag rows for chevrons', { pattern: 'chevron' }, { angleDeg: 30, gapMm: 3, shape: 'zigzag' }],
    ['no rows where they follow the shape', { pattern: 'contour' }, null],
  ])('a selected fill shows %s', (_name, more, rows) => {
    const fill = square({ mode: 'fill', angleDeg: 30, spacingMm: 0.4, ...more } as never);
    expect(objectView(fill, palette, { ...at, selected: true }).rows).toEqual(rows);
    expect(objectView(fill, palette, at).rows).toBeNull();
  });

  it('with its stitches shown only the outline is drawn, in the accent colour when selected', () => {
    const o = square({ mode: 'fill' });
    expect(objectView(o, palette, { scale: 2, stitchView: true, selected: true })).toMatchObject({
      outlineOnly: true,
      fill: 'none',
      stroke: '#2f6fde',
      strokeWidth: 0.7,
    });
    expect(objectView(square({ mode: 'none' }), palette, { scale: 2, stitchView: true, selected: false }).outlineOnly).toBe(false);
  });

  it.each([
    { name: 'one gap leaves one open run from its end round to its start', gaps: [{ sub: 0, from: 1, to: 2 }], runs: [['10,10', '0,10', '0,0', '10,0']] },
    { name: 'a gap across the wrap of the numbering', gaps: [{ sub: 0, from: 3, to: 1 }], runs: [['10,0', '10,10', '0,10']] },
    {
      name: 'two gaps leave two runs',
      gaps: [
        { sub: 0, from: 0, to: 1 },
        { sub: 0, from: 2, to: 3 },
      ],
      runs: [
        ['10,0', '10,10'],
        ['0,10', '0,0'],
      ],
    },
    {
      name: 'gaps of another sub-path or without segments change nothing',
      gaps: [
        { sub: 1, from: 0, to: 1 },
        { sub: 0, from: 2, to: 2 },
        { sub: 0, from: 0, to: 9 },
      ],
      runs: null,
    },
  ])('the cover line without its gaps: $name', ({ gaps, runs }) => {
    const path = rectPath(0, 0, 10, 10);
    const covered = coveredPath(path, gaps);
    if (!runs) return expect(covered.subpaths).toEqual(path.subpaths);
    expect(covered.subpaths.every((s) => !s.closed)).toBe(true);
    expect(covered.subpaths.map((s) => s.anchors.map((a) => `${a.p.x},${a.p.y}`))).toEqual(runs);
  });
});
