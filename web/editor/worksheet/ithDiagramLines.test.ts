import { beforeAll, describe, expect, it } from 'vitest';
import { CalculationError } from '../../engine/diagnostics';
import { projectWith, square, useTestEngine } from '../../document/testing/fixtures';
import type { ComputeClient } from '../../stores/compute/computeClient';
import { emptyStats } from '../../engine/plan';
import type { IthWorksheetFrame } from '../../formats/worksheet/ithSteps';
import { withDiagramLines } from './ithDiagramLines';

beforeAll(useTestEngine);

const seam = [
  [
    { x: 0, y: 0 },
    { x: 80, y: 0 },
  ],
];
const answer = <T>(value: T) => ({ promise: Promise.resolve(value), release() {} });

function frameOf(params: Record<string, unknown>): IthWorksheetFrame {
  const bag = square('bag', 0, 0, 80, { name: 'Bag', params: { mode: 'ith', kind: 'turn-flat', steps: [{ kind: 'seam' }], openings: [], ...params } as never });
  const tab = square('tab', 0, 0, 10, { name: 'Tab' });
  const plan = { stitches: [], threadOrder: [], stopHints: [], stats: emptyStats() };
  return { index: 1, quantity: 1, project: projectWith([bag, tab]), plan, objectIds: ['bag'], pieces: [] };
}

describe('the lines of the in-the-hoop diagrams', () => {
  it("gathers each object's seam runs, fixing line and attached parts, leaving out a line the worker cannot give", async () => {
    const client = (front: () => unknown) =>
      ({
        requestIthSeam: () => answer(seam),
        requestIthFront: () => ({ promise: front(), release() {} }),
      }) as unknown as ComputeClient;
    const attached = {
      frontSeamOffsetMm: 0.5,
      attachments: [
        { partId: 'tab', position: { x: 80, y: 40 }, angleDeg: 0 },
        { partId: 'gone', position: { x: 0, y: 0 }, angleDeg: 0 },
      ],
    };
    const ok = await withDiagramLines(
      { frames: [frameOf(attached)] },
      client(() =>
        Promise.resolve({
          error: null,
          rings: [
            [
              { x: 1, y: 1 },
              { x: 79, y: 1 },
              { x: 40, y: 79 },
            ],
          ],
        }),
      ),
    );
    const lines = ok.frames[0]!.lines!['bag']!;
    expect(lines.seams).toEqual(seam);
    // A ring comes back closed.
    expect(lines.fronts[0]).toHaveLength(4);
    // The tab's 10 mm square centred on its attachment point; the missing part is skipped.
    expect(lines.attachments).toHaveLength(1);
    const xs = lines.attachments[0]!.map((p) => p.x);
    expect([Math.min(...xs), Math.max(...xs)]).toEqual([75, 85]);

    const failed = await withDiagramLines(
      { frames: [frameOf(attached)] },
      client(() => Promise.reject(new CalculationError('compute.unavailable'))),
    );
    expect(failed.frames[0]!.lines!['bag']!.fronts).toEqual([]);
    // No fixing line is asked for without a seam offset.
    const none = await withDiagramLines(
      { frames: [frameOf({ frontSeamOffsetMm: 0 })] },
      client(() => Promise.reject(new Error('not asked'))),
    );
    expect(none.frames[0]!.lines!['bag']).toEqual({ seams: seam, fronts: [], attachments: [] });
  });
});
