import { beforeAll, describe, expect, it } from 'vitest';
import { CalculationError } from './diagnostics';
import { line, projectWith } from '../document/testing/fixtures';
import { loadTestEngine } from '../document/testing/engine';
import { frameProjects, installMultiHoopEngine, plannedFrames, registrationMark, splitDesign } from './multiHoop';

const GRID = { enabled: true, mode: 'grid' as const, hoopOverlapMm: 12, offsetMm: { x: 0, y: 0 } };
const hoop = { name: 'Test', widthMm: 200, heightMm: 200, mountSide: 'left' as const };

beforeAll(async () => installMultiHoopEngine(await loadTestEngine()));

describe('multi-hoop planning through the engine', () => {
  it('lays a 2 x 1 grid over a design wider than the hoop and counts what it cuts', () => {
    const project = projectWith(
      [
        line('a', [
          { x: -125, y: -75 },
          { x: 125, y: 75 },
        ]),
      ],
      { hoop },
    );
    const planned = plannedFrames(project, GRID);
    expect(planned.frames.map((f) => [f.x, f.col, f.row])).toEqual([
      [-194, 0, 0],
      [-6, 1, 0],
    ]);
    expect(planned.limit).toEqual({ x: 69, y: 25 });
    expect(planned.notInOneFrame).toBe(1);
    expect(plannedFrames(project, { ...GRID, enabled: false }).frames).toEqual([]);
  });

  it('fails a split with a stitch-font letter across the seam as a CalculationError the page can show', () => {
    const letter = {
      ...line('A', [
        { x: -20, y: 0 },
        { x: 20, y: 0 },
      ]),
      stitchSource: {},
    } as never;
    const project = projectWith(
      [
        line('a', [
          { x: -125, y: 0 },
          { x: 125, y: 0 },
        ]),
        letter,
      ],
      { hoop },
    );
    const frames = plannedFrames(project, GRID).frames;
    let error: unknown;
    try {
      splitDesign(project, frames, { frameOverlapMm: 12, stitchOverlapMm: 4, keepWhole: true, keepGroups: false });
    } catch (e) {
      error = e;
    }
    expect(error).toBeInstanceOf(CalculationError);
    expect((error as CalculationError).message).toBe('fonts.hoopWhole');
    expect((error as CalculationError).diagnostic).toMatchObject({ messageKey: 'fonts.hoopWhole', objectId: 'A' });
  });

  it('gives the export one design per frame in hoop coordinates, marks in both', () => {
    const project = projectWith(
      [
        line('a', [
          { x: -120, y: 0 },
          { x: 120, y: 0 },
        ]),
        registrationMark({ x: 0, y: 50 }, 'c1', 'm'),
      ],
      { hoop },
    );
    const list = frameProjects(project, { ...GRID, stitchOverlapMm: 4, keepWhole: true });
    expect(list.cells).toBe(2);
    expect(list.frames.map((f) => f.project.objects.map((o) => o.registration === true))).toEqual([
      [false, true],
      [false, true],
    ]);
    expect(list.frames[0]!.project.objects[1]!.path.subpaths[0]!.anchors[0]!.p).toEqual({ x: 91, y: 50 });
  });
});
