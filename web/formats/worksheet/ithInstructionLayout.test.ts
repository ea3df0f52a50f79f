import { describe, expect, it } from 'vitest';
import type { DesignObject } from '../../document/model';
import { projectWith, rectPath, square } from '../../document/testing/fixtures';
import { emptyStats, type StitchPlan } from '../../engine/plan';
import { IthPackageError, layoutIthInstructions, type IthLayoutDeps } from './ithInstructionLayout';
import { ithObjectSteps, type IthWorksheetFrame } from './ithSteps';
import { worksheetFormat } from './worksheetFormat';
import type { PageStep } from './worksheetLayout';

const deps: IthLayoutDeps = {
  translate: (key, vars) => (vars ? `${key} ${JSON.stringify(vars)}` : key),
  format: worksheetFormat('en'),
  measure: (text, size) => text.length * size * 0.5,
  flatten: (path) => path.subpaths.map((s) => s.anchors.map((a) => a.p)),
};
const textsOf = (page: PageStep[]) => page.flatMap((step) => (step.kind === 'text' ? [step.text] : []));

const ITH = {
  mode: 'ith',
  kind: 'turn-flat',
  stitchLenMm: 2.5,
  passes: 2,
  frontSeamOffsetMm: 0.5,
  allowanceMm: 5,
  openings: [],
  layers: [
    { id: 'front', name: 'ith.layer.front', location: 'top', face: 'right' },
    { id: 'back', name: 'ith.layer.back', location: 'top', face: 'wrong' },
  ],
  steps: [
    { id: 'placement', kind: 'placement' },
    { id: 'front', kind: 'action', messageKey: 'ith.action.front', layerIds: ['front'] },
    { id: 'fix', kind: 'fix' },
    { id: 'back', kind: 'action', messageKey: 'ith.action.back', layerIds: ['back'], note: 'Pin it.' },
    { id: 'seam', kind: 'seam' },
    { id: 'finish', kind: 'finish', messageKey: 'ith.finish.flat' },
  ],
  preparedPartIds: [],
} as unknown as DesignObject['params'];

function frame(fields: Partial<IthWorksheetFrame> = {}): IthWorksheetFrame {
  const bag = square('bag', 0, 0, 80, { name: 'Bag', params: ITH });
  const plan: StitchPlan = {
    stitches: [
      { x: 0, y: 0, cmd: 'stitch' },
      { x: 0, y: 0, cmd: 'stop' },
      { x: 1, y: 0, cmd: 'stop' },
      { x: 2, y: 0, cmd: 'stop' },
      { x: 80, y: 80, cmd: 'stitch' },
    ],
    threadOrder: [{ id: 'c', hex: '#000000', name: 'Black' }],
    // Two stops of the workflow around the trim the compile adds.
    stopHints: [
      { stitchIndex: 1, messageKey: 'ith.action.front', objectId: 'bag' },
      { stitchIndex: 2, messageKey: 'ith.action.trimFront', objectId: 'bag' },
      { stitchIndex: 3, messageKey: 'ith.action.back', objectId: 'bag' },
    ],
    stats: emptyStats(),
  };
  return { index: 1, quantity: 1, project: projectWith([bag]), plan, objectIds: ['bag'], pieces: [], ...fields };
}

describe('the in-the-hoop steps', () => {
  it('numbers action steps by their stop in the plan, past the trim, and finishes a part frame as a part', () => {
    const f = frame();
    const steps = ithObjectSteps(f, f.project.objects[0]!, deps.translate, String);
    expect(steps.map((s) => [s.kind, s.label, s.stopNumber])).toEqual([
      ['placement', 'ith.step.placement', undefined],
      ['action', 'ith.action.front', 1],
      ['fix', 'ith.step.fix', undefined],
      ['action', 'ith.action.back', 3],
      ['seam', 'ith.step.seam', undefined],
      ['finish', 'ith.finish.flat', undefined],
    ]);
    expect(steps[3]!.places).toEqual([{ name: 'ith.layer.back', top: true, right: false }]);
    expect(steps.map((s) => s.details.length)).toEqual([1, 0, 1, 0, 1, 0]);
    const part = frame({ rootId: 'bag' });
    expect(ithObjectSteps(part, part.project.objects[0]!, deps.translate, String)[5]!.label).toBe('ith.pdf.partFinish');
  });

  it('prints the instructions with the layers placed so far', () => {
    const pages = layoutIthInstructions({ pkg: { frames: [frame()] }, stems: ['Bag_ITH01_Assembly'], cutting: false, full: false }, deps);
    const all = pages.flatMap(textsOf);
    expect(all[0]).toBe('ith.worksheet.instructions');
    expect(all).toContain('4. ith.pdf.stop {"number":3} · ith.action.back');
    expect(all).toContain('ith.pdf.side {"top":"ith.layer.front (ith.pdf.right), ith.layer.back (ith.pdf.wrong)","bottom":"—"}');
    expect(all).toContain('Pin it.');
  });

  it("draws an object's outline dashed, its seam runs solid, its fixing line and attached parts dotted, fitted together", () => {
    const lines = {
      bag: {
        seams: [
          [
            { x: 0, y: 0 },
            { x: 80, y: 0 },
          ],
        ],
        fronts: [
          [
            { x: 1, y: 1 },
            { x: 79, y: 1 },
          ],
        ],
        attachments: [
          [
            { x: 80, y: 40 },
            { x: 160, y: 40 },
            { x: 160, y: 60 },
          ],
        ],
      },
    };
    const drawn = (f: IthWorksheetFrame) =>
      layoutIthInstructions({ pkg: { frames: [f] }, stems: ['Bag'], cutting: false, full: false }, deps)[0]!.flatMap((s) => (s.kind === 'polyline' ? [s] : []));
    const withLines = drawn(frame({ lines }));
    expect(withLines.map((s) => [s.color, s.dash ?? null])).toEqual([
      ['#376a9a', [2, 1]],
      ['#777', [0.4, 1]],
      ['#111', null],
      ['#111', [0.4, 1]],
    ]);
    // The attached part reaches 160 mm, so the picture of 0..160 mm is scaled by min(170 / 160, 48 / 80).
    const right = (steps: typeof withLines) => Math.max(...steps.flatMap((s) => s.points.map((p) => p.x)));
    expect(right(withLines)).toBeCloseTo(20 + 160 * 0.6);
    expect(right(drawn(frame()))).toBeCloseTo(20 + 80 * 0.6);
  });
});

describe('the cutting templates', () => {
  const piece = (w: number, h: number) => ({ ownerId: 'bag', name: 'Lining', path: rectPath(0, 0, w, h), folds: [], quantity: 2, mirrored: false });

  it('tiles a piece larger than a page, one tile a page with its row and column', () => {
    const pages = layoutIthInstructions(
      { pkg: { frames: [frame({ pieces: [piece(400, 300)] })] }, stems: ['Bag_ITH01_Assembly'], cutting: true, full: true },
      deps,
    );
    expect(textsOf(pages[0]!).slice(0, 3)).toEqual(['ith.pdf.cuts', 'ith.pdf.scale', '50 × 50 mm']);
    const tiles = pages.slice(1).map((p) => textsOf(p).find((t) => t.startsWith('ith.pdf.tile')));
    expect(tiles).toHaveLength(6);
    expect(tiles[0]).toBe('ith.pdf.tile {"row":1,"rows":2,"col":1,"cols":3}');
    expect(tiles[5]).toBe('ith.pdf.tile {"row":2,"rows":2,"col":3,"cols":3}');
    expect(textsOf(pages[1]!)).toContain('Bag_ITH01_Assembly · Bag');
    // The outline is clipped to the tile placed at (15, 48) mm.
    const outline = pages[2]!.find((s) => s.kind === 'polyline');
    expect(outline?.kind === 'polyline' && outline.clip).toEqual({ x: 15, y: 48, w: 180, h: 234 });
  });

  it('refuses a package of more than 512 pages', () => {
    const pkg = { frames: [frame({ pieces: [piece(180 * 30, 234 * 20)] })] };
    expect(() => layoutIthInstructions({ pkg, stems: ['x'], cutting: true, full: true }, deps)).toThrow(IthPackageError);
    expect(() => layoutIthInstructions({ pkg, stems: ['x'], cutting: true, full: true }, deps)).toThrow('ith.error.package');
  });
});
