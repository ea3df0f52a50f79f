import { beforeAll, describe, expect, it } from 'vitest';
import { CalculationError } from '../../engine/diagnostics';
import { line, projectWith } from '../../document/testing/fixtures';
import { loadTestEngine } from '../../document/testing/engine';
import { installMultiHoopEngine, type ExportPlanning, type FrameProjects } from '../../engine/multiHoop';
import { frameHoop, frameKey, NO_FRAMES, previewFrames } from './previewFrames';

const view = { enabled: true, mode: 'grid', hoopOverlapMm: 12, stitchOverlapMm: 4, keepWhole: true, offsetMm: { x: 0, y: 0 } };
const hoop = { name: 'Test', widthMm: 200, heightMm: 200, mountSide: 'left' as const };
const wide = () =>
  projectWith(
    [
      line('a', [
        { x: -120, y: 0 },
        { x: 120, y: 0 },
      ]),
    ],
    { hoop },
  );

beforeAll(async () => installMultiHoopEngine(await loadTestEngine()));

describe('preview frames', () => {
  it('splits a design wider than the hoop into two frames centred on the origin, none with multi-hoop off or when it fits', () => {
    const { frames, error } = previewFrames(wide(), view);
    expect(error).toBeNull();
    expect(frames.map((f) => f.cell.col)).toEqual([0, 1]);
    for (const f of frames) {
      const xs = f.project.objects.flatMap((o) => o.path.subpaths.flatMap((s) => s.anchors.map((a) => a.p.x)));
      expect(Math.max(...xs.map(Math.abs))).toBeLessThanOrEqual(f.cell.w / 2);
    }
    expect(previewFrames(wide(), { ...view, enabled: false })).toBe(NO_FRAMES);
    expect(
      previewFrames(
        projectWith(
          [
            line('s', [
              { x: -20, y: 0 },
              { x: 20, y: 0 },
            ]),
          ],
          { hoop },
        ),
        view,
      ).frames,
    ).toEqual([]);
  });

  it('splits once per design and settings, in the design’s own mode, and reports a failed split', () => {
    const asked: ExportPlanning[] = [];
    const split = (_: unknown, planning: ExportPlanning): FrameProjects => (asked.push(planning), { cells: 0, frames: [] });
    const project = { ...wide(), multiHoopMode: 'manual' as const };
    previewFrames(project, view, split);
    previewFrames(project, { ...view }, split);
    expect(asked).toHaveLength(1);
    expect(asked[0]).toMatchObject({ mode: 'manual', hoopOverlapMm: 12, stitchOverlapMm: 4, keepWhole: true });
    previewFrames(project, { ...view, hoopOverlapMm: 20 }, split);
    expect(asked).toHaveLength(2);
    expect(frameKey(project, view, 1)).not.toBe(frameKey(project, { ...view, hoopOverlapMm: 20 }, 1));
    const refused = new CalculationError('fonts.hoopWhole');
    const failed = previewFrames(wide(), view, () => {
      throw refused;
    });
    expect(failed).toEqual({ frames: [], error: refused });
  });

  it('draws a frame turned by hand in a turned hoop', () => {
    expect(frameHoop({ x: 0, y: 0, w: 100, h: 160, col: 0, row: 0 }, hoop)).toMatchObject({ widthMm: 100, heightMm: 160 });
    expect(frameHoop({ x: 0, y: 0, w: 100, h: 160, col: 0, row: 0, rot: 90 }, hoop)).toMatchObject({ widthMm: 160, heightMm: 100 });
  });
});
