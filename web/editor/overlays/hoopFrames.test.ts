import { beforeAll, describe, expect, it } from 'vitest';
import { line, projectWith, square, useTestEngine } from '../../document/testing/fixtures';
import { loadTestEngine } from '../../document/testing/engine';
import { installMultiHoopEngine } from '../../engine/multiHoop';
import type { DesignObject, Project } from '../../document/model';
import { gridSeams, stageFrames, willCutCount } from './hoopFrames';

beforeAll(async () => {
  await useTestEngine();
  installMultiHoopEngine(await loadTestEngine());
});

const hoop = { name: 'Test', widthMm: 200, heightMm: 200, mountSide: 'left' as const };
const view = { enabled: true, hoopOverlapMm: 12, stitchOverlapMm: 4, keepWhole: true };
// Wide enough for two frames side by side: x -194..6 and -6..194.
const wide = line('wide', [
  { x: -125, y: 0 },
  { x: 125, y: 0 },
]);
const project = (objects: DesignObject[], fields: Partial<Project> = {}) => projectWith(objects, { hoop, ...fields });
const cuts = (p: Project, v = view) => willCutCount(p, stageFrames(p, v), v);

describe('the multi-hoop frames the stage shows', () => {
  it.each([
    { name: 'none while multi-hoop is off', p: project([wide]), v: { ...view, enabled: false }, frames: 0 },
    { name: 'none for a design that fits one hoop', p: project([square('s', 0, 0, 50)]), v: view, frames: 0 },
    { name: 'none in manual mode without frames', p: project([wide], { multiHoopMode: 'manual' }), v: view, frames: 0 },
    { name: 'one hand-placed frame', p: project([wide], { multiHoopMode: 'manual', manualHoops: [{ x: 0, y: 0, w: 100, h: 100 }] }), v: view, frames: 1 },
    { name: 'the grid over a wide design', p: project([wide]), v: view, frames: 2 },
  ])('$name', ({ p, v, frames }) => {
    expect(stageFrames(p, v)?.frames.length ?? 0).toBe(frames);
  });

  it('a 2 x 2 grid has one seam per axis in the middle of each overlap, across all frames', () => {
    const p = project([
      line('d', [
        { x: -150, y: -150 },
        { x: 150, y: 150 },
      ]),
    ]);
    const shown = stageFrames(p, view)!;
    expect(shown.frames).toHaveLength(4);
    expect(gridSeams(shown.frames)).toEqual([
      { axis: 'x', at: 0, from: -194, to: 194 },
      { axis: 'y', at: 0, from: -194, to: 194 },
    ]);
  });

  it('follows the project grid offset', () => {
    const shown = stageFrames(project([wide], { multiHoopOffsetMm: { x: 20, y: 0 } }), view)!;
    expect(gridSeams(shown.frames)[0]!.at).toBe(20);
  });
});

describe('how many objects the frames will cut', () => {
  // A 6 mm line in the overlap: both frames hold it whole, neither keep box does.
  const inOverlap = line('small', [
    { x: -3, y: 50 },
    { x: 3, y: 50 },
  ]);
  it.each([
    { name: 'a line across the seam, once for its two pieces', objects: [wide], v: view, n: 1 },
    { name: 'a line one frame holds whole, kept whole', objects: [wide, inOverlap], v: view, n: 1 },
    { name: 'the same line cut when objects are not kept whole', objects: [wide, inOverlap], v: { ...view, keepWhole: false }, n: 2 },
    {
      name: 'a registration mark on the seam is copied, not cut',
      objects: [
        wide,
        line(
          'm',
          [
            { x: -3, y: 60 },
            { x: 3, y: 60 },
            { x: 0, y: 57 },
            { x: 0, y: 63 },
          ],
          { registration: true },
        ),
      ],
      v: view,
      n: 1,
    },
    { name: 'nothing while multi-hoop is off', objects: [wide], v: { ...view, enabled: false }, n: 0 },
    {
      name: 'a hidden object is not sewn, so not cut',
      objects: [
        wide,
        {
          ...line('hidden', [
            { x: -120, y: 20 },
            { x: 120, y: 20 },
          ]),
          visible: false,
        },
      ],
      v: view,
      n: 1,
    },
  ])('$name: $n', ({ objects, v, n }) => {
    expect(cuts(project(objects), v)).toBe(n);
  });

  it('a split that fails (a stitch-font letter across the seam) reports no cut', () => {
    const letter = {
      ...line('A', [
        { x: -20, y: 0 },
        { x: 20, y: 0 },
      ]),
      stitchSource: {},
    } as never;
    expect(cuts(project([wide, letter]))).toBe(0);
  });
});
