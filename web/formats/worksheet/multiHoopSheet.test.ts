import { describe, expect, it, vi } from 'vitest';
import { projectWith, square } from '../../document/testing/fixtures';
import type { HoopFrame } from '../../engine/multiHoop';
import { emptyStats, type StitchPlan } from '../../engine/plan';
import { axisDimensions, firstStitchesOf, multiHoopDiagramSvg, multiHoopLayout, multiHoopRows, placeDimensions } from './multiHoopSheet';
import { worksheetData } from './worksheetData';
import { worksheetFormat } from './worksheetFormat';
import { layoutWorksheet, type MeasureText } from './worksheetLayout';

const format = worksheetFormat('en');
const translate = (key: string, vars?: Record<string, unknown>) => (vars ? `${key} ${JSON.stringify(vars)}` : key);
const cell = (x: number, y: number, fields: Partial<HoopFrame> = {}): HoopFrame => ({ x, y, w: 100, h: 100, col: 0, row: 0, ...fields });
const planOf = (...points: [number, number][]): StitchPlan => ({
  stitches: points.map(([x, y]) => ({ x, y, cmd: 'stitch' as const })),
  threadOrder: [],
  stopHints: [],
  stats: emptyStats(),
});

// Three cells stacked top to bottom, the design reaching further right than they do.
const stacked = [cell(0, 0), cell(0, 88), cell(0, 176)];
const design = [square('a', 10, 10, 240), square('reg', 0, 0, 2, { registration: true })];

describe('the hooping dimensions', () => {
  it('merges cells whose offsets print alike under their frame numbers, and drops offsets within 0.05 mm', () => {
    expect(axisDimensions('centre', [-80, -80.02, -80], format)).toEqual([{ kind: 'centre', offset: -80, label: '1,2,3: −80 mm' }]);
    expect(axisDimensions('first', [12, 0.04, null], format)).toEqual([{ kind: 'first', offset: 12, label: '+12 mm' }]);
    expect(axisDimensions('centre', [3, -3], format).map((d) => d.label)).toEqual(['1: +3 mm', '2: −3 mm']);

    const svg = multiHoopDiagramSvg(multiHoopLayout(stacked, [null, null, null]), design, [], format).svg;
    expect(svg.match(/>1,2,3: −80 mm</g)).toHaveLength(1);
  });

  it('sets a text past a short span, and a dimension whose line meets another one row further out', () => {
    const [short, long, other] = placeDimensions(
      [
        { kind: 'centre', offset: 40, label: 'a' },
        { kind: 'centre', offset: 2, label: '+2 mm' },
        { kind: 'centre', offset: -30, label: 'b' },
      ],
      0,
      2,
    );
    // Text 5 × 1.12 mm wide does not fit 2 mm: it sits past the end, the line reaching it, the arrows pointing in from outside.
    expect(short).toMatchObject({ offset: 2, row: 0, outward: true });
    expect(short!.textAt).toBeCloseTo(2 + 1.8 + 1.6 + 2.8);
    expect(short!.lineTo).toBeCloseTo(short!.textAt + 2.8);
    expect(long).toMatchObject({ offset: -30, row: 0 });
    expect(other).toMatchObject({ offset: 40, row: 1 });
  });
});

describe('firstStitchesOf', () => {
  it('carries each frame’s first stitch back into design coordinates, null without objects or when the compile fails', async () => {
    const frames = [
      { cell: cell(50, 0, { rot: 90 }), project: projectWith([square('a', 0, 0)]) },
      { cell: cell(0, 0), project: projectWith([square('reg', 0, 0, 2, { registration: true })]) },
      { cell: cell(0, 0), project: projectWith([square('b', 0, 0)]) },
      { cell: cell(0, 0), project: projectWith([square('c', 0, 0)]) },
    ];
    const compile = vi.fn(async (_project: { objects: { id: string }[] }, k: number) => {
      if (k === 2) throw new Error('compile.failed');
      if (k === 3) return planOf();
      const plan = planOf([1, 0]);
      return { ...plan, stitches: [{ x: 0, y: 0, cmd: 'jump' as const }, ...plan.stitches] };
    });
    const firsts = await firstStitchesOf(frames, compile as never);
    // (1, 0) in a frame turned by 90° about the cell centre (100, 50).
    expect(firsts[0]!.x).toBeCloseTo(100);
    expect(firsts[0]!.y).toBeCloseTo(49);
    expect(firsts.slice(1)).toEqual([null, null, null]);
    expect(compile).toHaveBeenCalledTimes(3);
    expect(compile.mock.calls[0]![0].objects.map((o) => o.id)).toEqual(['a']);
  });
});

describe('the hooping section', () => {
  it('measures cells from the fabric corner and the design centre, and notes turned hoops', () => {
    const layout = multiHoopLayout([cell(0, 0), cell(88, 0, { rot: 90 })], [{ x: 10, y: 20 }, null]);
    const rows = multiHoopRows(layout, [square('a', 20, 10, 100)], { translate, format });
    expect(rows.facts.map(([, v]) => v)).toEqual(['worksheet.size {"w":"188","h":"100"}', 'worksheet.size {"w":"100","h":"100"}', '2', '70 / 60 mm']);
    expect(rows.rows[0]).toEqual(['1', 'worksheet.size {"w":"100","h":"100"}', '50 / 50 mm', '−20 / −10 mm', '−60 / −40 mm']);
    expect(rows.rows[1]!.slice(1, 2)).toEqual(['worksheet.size {"w":"100","h":"100"} ↻90°']);
    expect(rows.rows[1]![4]).toBe('–');
    expect(rows.notes).toContain('worksheet.mhRotNote');
    expect(multiHoopRows(multiHoopLayout([cell(0, 0), cell(88, 0)], [null, null]), [], { translate, format }).notes).not.toContain('worksheet.mhRotNote');
  });

  it('keeps the diagram on one page with its title, below the sheet', () => {
    const measure: MeasureText = (text, size) => text.length * size * 0.5;
    const data = worksheetData(planOf([0, 0], [240, 240]), { designName: 'Quilt' });
    const pages = layoutWorksheet(
      { data, dateStr: 'today', previewSvg: '', mh: { layout: multiHoopLayout(stacked, [null, null, null]), objects: design, palette: [] } },
      { translate, format },
      measure,
    );
    const withDiagram = pages.find((p) => p.some((s) => s.kind === 'picture'))!;
    const picture = withDiagram.find((s) => s.kind === 'picture')!;
    expect(picture.kind === 'picture' && picture.y + picture.h).toBeLessThanOrEqual(283);
    expect(withDiagram.some((s) => s.kind === 'text' && s.text === 'worksheet.mhTitle')).toBe(true);
    const all = pages.flat().flatMap((s) => (s.kind === 'text' ? [s.text] : []));
    expect(all).toContain('worksheet.mhLegendFirst');
    expect(all.filter((t) => t === 'worksheet.mhHoopCol')).toHaveLength(1);
  });
});
