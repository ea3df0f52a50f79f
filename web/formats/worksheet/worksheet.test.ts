import { describe, expect, it } from 'vitest';
import type { Stitch, StitchPlan } from '../../engine/plan';
import { emptyStats } from '../../engine/plan';
import { writePdf } from './pdf';
import { projectWith, square } from '../../document/testing/fixtures';
import { projectWorksheetData, worksheetData, worksheetPdfName } from './worksheetData';
import { worksheetFormat } from './worksheetFormat';
import { layoutWorksheet, wrapText, type MeasureText, type PageStep } from './worksheetLayout';

const s = (x: number, y: number, cmd: Stitch['cmd'] = 'stitch'): Stitch => ({ x, y, cmd });

function plan(stitches: Stitch[], colors: number, extra: Partial<StitchPlan> = {}): StitchPlan {
  return {
    stitches,
    threadOrder: Array.from({ length: colors }, (_, i) => ({ id: `c${i}`, hex: '#aa0000', name: `Colour ${i + 1}` })),
    stopHints: [],
    stats: { ...emptyStats(), stitchCount: stitches.filter((t) => t.cmd === 'stitch').length, threadMm: 100 },
    ...extra,
  };
}

describe('worksheetData', () => {
  it('counts stitches, stops and thread per colour, a stop before the first change in colour 1', () => {
    const p = plan([s(0, 0), s(3, 0), s(3, 0, 'stop'), s(3, 4), s(3, 4, 'colorChange'), s(0, 0), s(0, 1), s(0, 1, 'trim'), s(5, 5), s(5, 6)], 2, {
      stopHints: [{ stitchIndex: 2, messageKey: 'applique.stop.placement', objectId: 'a', params: { n: 1, count: 2 } }],
    });
    const data = worksheetData(p, { designName: 'Rose' });
    expect(data.colors.map((c) => [c.stitches, c.stops])).toEqual([
      [3, 1],
      [4, 0],
    ]);
    // Sewn 3 + 0 (the stop breaks the chain) in colour 1; 1 + 1 (the trim breaks it) in colour 2, scaled to 100.
    expect(data.colors.map((c) => c.threadMm)).toEqual([60, 40]);
    expect(data.stopList).toEqual([{ order: 1, colorOrder: 1, messageKey: 'applique.stop.placement', params: { n: 1, count: 2 } }]);
    expect(data.patches).toEqual([{ objectId: 'a', n: 1, total: 2 }]);
    expect([data.widthMm, data.heightMm, data.colorCount, data.hoopName]).toEqual([5, 6, 2, '']);
  });

  it('calls a design oversize only beyond the hoop edge by more than 0.01 mm', () => {
    const at = (edge: number) => worksheetData(plan([s(-edge, 0), s(edge, 0)], 1), { designName: '', hoopWidthMm: 100, hoopHeightMm: 100 }).oversize;
    expect([at(50), at(50.01), at(50.02)]).toEqual([false, false, true]);
    expect(worksheetData(plan([s(-80, 0), s(80, 0)], 1), { designName: '' }).oversize).toBe(false);
  });

  it('keeps the position compensation settings of the plan', () => {
    const report = { modelVersion: 1, settings: { modelVersion: 1, enabled: true, strengthPct: 4, rangeMm: 10, maxShiftMm: 1 }, objects: [] };
    expect(worksheetData(plan([], 0, { positionCompensation: report }), { designName: '' }).positionCompensation).toEqual({
      strengthPct: 4,
      rangeMm: 10,
      maxShiftMm: 1,
    });
  });
});

describe('projectWorksheetData', () => {
  const APPLIQUE = {
    mode: 'applique',
    placementStitchLenMm: 2.5,
    tackStitchLenMm: 2.5,
    coverStitch: 'satin',
    coverWidthMm: 3,
    coverSpacingMm: 0.4,
    coverRunStitchLenMm: 2.5,
    coverRunBean: false,
    fabricHex: '#ffffff',
    isPatch: true,
  } as const;

  it('numbers the bundled patches in object order when no stop numbers them, and names the hoop as it is shown', () => {
    const patches = [square('p1', 0, 0, 10, { params: APPLIQUE }), square('f', 20, 0), square('p2', 40, 0, 10, { params: APPLIQUE })];
    const hoop = { name: 'Studio (100 × 100 mm)', widthMm: 100, heightMm: 100 };
    const data = projectWorksheetData(projectWith(patches, { bundlePatches: true, hoop }), plan([s(0, 0), s(1, 1)], 1));
    expect(data.patches).toEqual([
      { objectId: 'p1', n: 1, total: 2 },
      { objectId: 'p2', n: 2, total: 2 },
    ]);
    expect([data.hoopName, data.hoopWidthMm]).toEqual(['100 × 100 mm (Studio)', 100]);
    expect(projectWorksheetData(projectWith(patches.slice(0, 2), { bundlePatches: true }), plan([], 0)).patches).toEqual([]);
  });

  it('names the PDF after the design, or the untitled text', () => {
    const t = (key: string) => ({ 'worksheet.untitled': 'Untitled', 'worksheet.title': 'Worksheet' })[key] ?? key;
    expect([worksheetPdfName('Rose', t), worksheetPdfName('  ', t), worksheetPdfName('a/b', t)]).toEqual([
      'Rose – Worksheet.pdf',
      'Untitled – Worksheet.pdf',
      'a-b – Worksheet.pdf',
    ]);
  });
});

describe('worksheetFormat', () => {
  it('writes time, thread and signed offsets', () => {
    const f = worksheetFormat('de');
    expect([0.5, 59.6, 61, 119.7].map(f.duration)).toEqual(['< 1 min', '60 min', '1 h 1 min', '2 h 0 min']);
    expect(f.meters(12345)).toBe('12,35 m');
    expect([f.signed(-3.5), f.signed(2)]).toEqual(['\u22123,5', '+2']);
    expect(worksheetFormat('en').meters(1000)).toBe('1.00 m');
  });
});

// Half the size per character: a stand-in for the canvas's measure.
const measure: MeasureText = (text, size) => text.length * size * 0.5;
const texts = { translate: (key: string, vars?: Record<string, unknown>) => (vars ? `${key} ${JSON.stringify(vars)}` : key), format: worksheetFormat('en') };
const textsOf = (page: PageStep[]) => page.flatMap((step) => (step.kind === 'text' ? [step.text] : []));

describe('layoutWorksheet', () => {
  it('wraps at spaces and inside a word too long for the line', () => {
    expect(wrapText('aa bb cc', 5 * 0.5 * 2, 2, false, measure)).toEqual(['aa bb', 'cc']);
    expect(wrapText('abcdefghij', 4, 2, false, measure)).toEqual(['abcd', 'efgh', 'ij']);
  });

  it('repeats the colour table header on every page the table reaches', () => {
    const p = plan([s(0, 0), s(1, 1)], 90);
    const pages = layoutWorksheet({ data: worksheetData(p, { designName: 'Rose' }), dateStr: '16.12.2026', previewSvg: '' }, texts, measure);
    expect(pages.length).toBeGreaterThan(1);
    for (const page of pages) expect(textsOf(page)).toContain('worksheet.hex');
    const rows = pages.flatMap(textsOf).filter((t) => t.startsWith('Colour '));
    expect(rows).toHaveLength(90);
    for (const page of pages) for (const step of page) if (step.kind === 'text') expect(step.y).toBeLessThanOrEqual(283);
  });

  it.each([
    [0.5, '< 1 min'],
    [61, '≈ 1 h 1 min'],
  ])('writes a stitching time of %s minutes as "%s"', (estMinutes, shown) => {
    const data = { ...worksheetData(plan([s(0, 0), s(1, 1)], 1), { designName: 'Rose' }), estMinutes };
    const all = textsOf(layoutWorksheet({ data, dateStr: 'today', previewSvg: '' }, texts, measure)[0]!);
    expect(all[all.indexOf('worksheet.time') + 1]).toBe(shown);
  });

  it('names an untitled design, lists the stops and draws no picture without markup', () => {
    const p = plan([s(0, 0), s(1, 1, 'stop'), s(2, 2)], 1, { stopHints: [{ stitchIndex: 1, messageKey: 'stop.msg', objectId: 'a' }] });
    const page = layoutWorksheet({ data: worksheetData(p, { designName: '' }), dateStr: 'today', previewSvg: 'worksheet.noPreview' }, texts, measure)[0]!;
    const all = textsOf(page);
    expect(all[0]).toBe('worksheet.untitled');
    // A design that kept the default name is headed in the interface language.
    const unnamed = layoutWorksheet({ data: worksheetData(p, { designName: 'Neues Design' }), dateStr: 'today', previewSvg: '' }, texts, measure)[0]!;
    expect(textsOf(unnamed)[0]).toBe('app.newDesignName');
    expect(all).toContain('Tessaline · today');
    expect(all).toContain('1. worksheet.stopAtColor {"n":1} — stop.msg');
    expect(page.some((step) => step.kind === 'picture')).toBe(false);
  });
});

describe('writePdf', () => {
  const page = (bytes: number[]) => ({ jpeg: new Uint8Array(bytes), pixelWidth: 1654, pixelHeight: 2339, widthPt: 595.2756, heightPt: 841.8898 });

  it('writes 8 objects for two pages, each cross-reference offset at its object', () => {
    const pdf = writePdf([page([0xff, 0xd8, 1, 2]), page([0xff, 0xd8, 3])]);
    const text = new TextDecoder('latin1').decode(pdf);
    expect(text.startsWith('%PDF-1.4\n%\u00c3\u00a2\u00c3\u00a3\u00c3\u008f\u00c3\u0093\n')).toBe(true);
    const xref = Number(/startxref\n(\d+)\n%%EOF\n$/.exec(text)![1]);
    const table = text.slice(xref).split('\n');
    expect(table.slice(0, 3)).toEqual(['xref', '0 9', '0000000000 65535 f ']);
    for (let k = 1; k <= 8; k++) {
      const entry = table[2 + k]!;
      expect(entry).toMatch(/^\d{10} 00000 n $/);
      expect(text.slice(Number(entry.slice(0, 10))).startsWith(`${k} 0 obj\n`)).toBe(true);
    }
    expect(text).toContain('<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>');
    expect(text).toContain('/MediaBox [0 0 595.28 841.89]');
    expect(text).toContain('<< /Length 37 >>\nstream\nq\n595.28 0 0 841.89 0 0 cm\n/Im0 Do\nQ\nendstream\nendobj\n');
    expect(text).toContain('/Filter /DCTDecode /Length 4 >>\nstream\n\u00ff\u00d8\u0001\u0002\nendstream');
    expect(text).toContain('trailer\n<< /Size 9 /Root 1 0 R >>\n');
  });

  it('refuses an empty list', () => {
    expect(() => writePdf([])).toThrow('pdf: no pages');
  });
});
