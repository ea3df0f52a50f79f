import { beforeAll, describe, expect, it } from 'vitest';
import type { PaletteEntry } from '../../document/model';
import { line, projectWith, square, testSettings } from '../../document/testing/fixtures';
import { loadTestEngine } from '../../document/testing/engine';
import type { EngineModule } from '../../engine/engine';
import { engineDefaults, snapOf } from '../../engine/defaults';
import { setPlanOwners, type StitchPlan } from '../../engine/plan';
import { runJob } from '../../engine/stitchJobs';
import { buildPlanInstances, buildPolylineInstances, buildRunInstances, computeObjectRuns, drawableObjects, planRuns } from './instanceBuilders';

let engine: EngineModule;
beforeAll(async () => {
  engine = await loadTestEngine();
});
const snap = snapOf(engineDefaults);
const palette = [...testSettings.defaultPalette.slice(0, 2), { id: 'short', hex: '#abc', name: 'Short' }] as PaletteEntry[];

describe('instance sets from object runs', () => {
  const project = projectWith(
    [
      square('fill', 0, 0, 8, { colorId: palette[0]!.id }),
      line(
        'hidden',
        [
          { x: 0, y: 20 },
          { x: 10, y: 20 },
        ],
        { visible: false },
      ),
      line(
        'run',
        [
          { x: 0, y: 12 },
          { x: 30, y: 12 },
        ],
        { colorId: palette[1]!.id },
      ),
      line(
        'grey',
        [
          { x: 0, y: 16 },
          { x: 10, y: 16 },
        ],
        { colorId: 'short' },
      ),
    ],
    { palette },
  );
  const drawable = drawableObjects(project.objects);

  it('match the engine instance builder, natively computed runs and WebAssembly alike', () => {
    const runs = computeObjectRuns(
      engine,
      drawable,
      drawable.map((_, i) => i),
      palette,
      snap,
    );
    const set = buildRunInstances(drawable, runs);
    const { result } = runJob(engine, { kind: 'instances', snap, objects: project.objects, palette });
    const r = result as { segs: Float64Array; cols: Float64Array; depth: Float64Array; count: number; ranges: [string, number, number][] };
    expect(set.count).toBe(r.count);
    expect(Array.from(set.segs)).toEqual(Array.from(new Float32Array(r.segs)));
    expect(Array.from(set.depth)).toEqual(Array.from(new Float32Array(r.depth)));
    const engineCols = new Float32Array(r.cols);
    set.cols.forEach((c, i) => expect(Math.abs(c - engineCols[i]!)).toBeLessThan(1e-6));
    expect([...set.ranges].map(([id, x]) => [id, x.start, x.count])).toEqual(r.ranges);
  });

  it('keep depths in 0.07..0.93 rising in stitching order, ranges per object, short hex grey', () => {
    const set = buildRunInstances(
      drawable,
      computeObjectRuns(
        engine,
        drawable,
        drawable.map((_, i) => i),
        palette,
        snap,
      ),
    );
    expect([...set.ranges.keys()]).toEqual(['fill', 'run', 'grey']);
    expect(set.depth[0]).toBeCloseTo(0.07, 6);
    for (let i = 1; i < set.count; i++) expect(set.depth[i]).toBeGreaterThan(set.depth[i - 1]!);
    expect(set.depth[set.count - 1]).toBeLessThanOrEqual(0.93);
    const grey = set.ranges.get('grey')!;
    const [r, g, b] = set.cols.subarray(grey.start * 3, grey.start * 3 + 3);
    expect(r).toBe(g);
    expect(g).toBe(b);
    expect(Math.abs(r! - 0.5)).toBeLessThanOrEqual(0.025);
    // Fill rows alternate in brightness: not every segment of the fill has one shade.
    const fill = set.ranges.get('fill')!;
    const shades = new Set(Array.from({ length: fill.count }, (_, k) => set.cols[(fill.start + k) * 3 + 1]!.toFixed(4)));
    expect(shades.size).toBeGreaterThan(2);
  });

  it('an empty design gives an empty set', () => {
    const set = buildRunInstances([], []);
    expect(set.count).toBe(0);
    expect(set.segs.length).toBe(0);
    expect(set.ranges.size).toBe(0);
  });
});

describe('plan and polyline sets', () => {
  it('a plan set takes stitch-to-stitch segments in the thread order colours and skips hidden owners', () => {
    const plan: StitchPlan = {
      stitches: [
        { x: 0, y: 0, cmd: 'stitch' },
        { x: 1, y: 0, cmd: 'stitch' },
        { x: 2, y: 0, cmd: 'stitch' },
        { x: 5, y: 0, cmd: 'jump' },
        { x: 6, y: 0, cmd: 'stitch' },
        { x: 6, y: 0, cmd: 'colorChange' },
        { x: 7, y: 0, cmd: 'stitch' },
        { x: 8, y: 0, cmd: 'stitch' },
        { x: 9, y: 0, cmd: 'stitch' },
      ],
      threadOrder: [{ id: 'a', hex: '#ff0000', name: 'A' }],
      stopHints: [],
      stats: {} as StitchPlan['stats'],
    };
    setPlanOwners(plan, [
      { start: 0, end: 3, objectId: 'shown' },
      { start: 7, end: 9, objectId: 'mirror' },
    ]);
    const all = buildPlanInstances(plan);
    expect(all.count).toBe(4);
    expect(all.cols[0]).toBeGreaterThan(0.9); // red
    expect(Array.from(all.cols.subarray(9, 12)).every((c) => Math.abs(c - 0.5) < 0.03)).toBe(true); // no second thread: grey
    expect(all.depth[0]).toBeCloseTo(0.07);
    expect(all.depth[3]).toBeCloseTo(0.92);
    const kept = buildPlanInstances(plan, new Set(['mirror']));
    expect(kept.count).toBe(2);
    expect(Array.from(kept.segs.subarray(4, 8))).toEqual([1, 0, 2, 0]);
    // A spread preview shifts the segments of the moved owner only.
    const spread = buildPlanInstances(plan, new Set(), new Map([['shown', { x: 10, y: 1 }]]));
    expect(Array.from(spread.segs.subarray(0, 8))).toEqual([10, 1, 11, 1, 11, 1, 12, 1]);
    expect(Array.from(spread.segs.subarray(8, 16))).toEqual(Array.from(all.segs.subarray(8, 16)));
    // The 2D look of the same plan: runs of consecutive segments per colour.
    expect(planRuns(plan, new Set(['mirror']), new Map([['shown', { x: 10, y: 1 }]]))).toEqual([
      {
        hex: '#ff0000',
        points: [
          { x: 10, y: 1 },
          { x: 11, y: 1 },
          { x: 12, y: 1 },
        ],
      },
    ]);
    expect(planRuns(plan).map((r) => [r.hex, r.points.length])).toEqual([
      ['#ff0000', 3],
      ['#808080', 3],
    ]);
  });

  it('polyline sets share one colour without row shading', () => {
    const set = buildPolylineInstances(
      [
        [
          { x: 0, y: 0 },
          { x: 1, y: 0 },
          { x: 1, y: 1 },
        ],
      ],
      '#336699',
    );
    expect(Array.from(set.cols.subarray(0, 3))).toEqual(Array.from(set.cols.subarray(3, 6)));
    expect(Array.from(set.depth)).toEqual([0, 1]);
    expect(
      buildPolylineInstances(
        [
          [
            { x: 0, y: 0 },
            { x: 1, y: 0 },
          ],
        ],
        '#336699',
      ).depth[0],
    ).toBe(0.5);
  });
});
