// Joined previews through the compute client and a real-engine stitch worker
// (on a MessageChannel in this thread, testing/channelWorker.ts).
import { beforeAll, describe, expect, it } from 'vitest';
import { createJoinedSymmetry, joinedMembers } from './joinedSymmetry';
import type { DesignObject, Path, SymmetryAxis } from '../model';
import { loadTestEngine } from '../testing/engine';
import { line, object, projectWith, rectPath } from '../testing/fixtures';
import type { SettingsSnapshot } from '../../stores/settings/settingsStore';
import { CalculationError } from '../../engine/diagnostics';
import { createComputeClient } from '../../stores/compute/computeClient';
import { installJoinedPreviewEngine } from './joinedPreview';
import type { StitchPlan } from '../../engine/plan';
import { channelWorker, compileTestModule } from '../../stores/compute/testing/channelWorker';

const snap: SettingsSnapshot = { maxSatinStitchMm: 8, runningDynamicStrength: 4, trimThresholdMm: 8, tieStitchMm: 0.7, machineSpeedSpm: 600 };
let module: WebAssembly.Module;

beforeAll(async () => {
  module = compileTestModule();
  installJoinedPreviewEngine(await loadTestEngine());
});

const compute = () => createComputeClient({ module: () => Promise.resolve(module), createWorker: channelWorker, seedEngine: () => null, snapshot: () => snap });

const axisOf = (count: number): SymmetryAxis => ({ id: 'ax', name: 'Axis', center: { x: 0, y: 0 }, angleDeg: 0, count, visible: true, locked: false });

/** A member without the identities a joined link draws at random. */
const shapeOf = (o: DesignObject) => {
  const { id: _id, symmetry, ...rest } = o;
  const { linkId: _link, ...reference } = symmetry!;
  return { ...rest, symmetry: reference };
};

/** The members the page's joined rules give the source. */
function pageMembers(source: DesignObject, axis: SymmetryAxis, sector: number): DesignObject[] {
  const joined = createJoinedSymmetry(projectWith([source], { symmetryAxes: { ax: axis } }), 'ax', [source.id], sector);
  return joinedMembers(joined, Object.keys(joined.symmetryLinks!)[0]!);
}

function bounds(path: Path) {
  const points = path.subpaths.flatMap((s) => s.anchors.map((a) => a.p));
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  return { minX: Math.min(...xs), maxX: Math.max(...xs), minY: Math.min(...ys), maxY: Math.max(...ys) };
}

/** Whether every stitch of the plan lies within the member's outline box (0.5 mm slack for pull compensation). */
function stitchesWithin(plan: StitchPlan, member: DesignObject): boolean {
  const b = bounds(member.path);
  const placed = plan.stitches.filter((s) => s.cmd === 'stitch');
  return placed.length > 0 && placed.every((s) => s.x >= b.minX - 0.5 && s.x <= b.maxX + 0.5 && s.y >= b.minY - 0.5 && s.y <= b.maxY + 0.5);
}

describe('joined previews in the stitch worker', () => {
  const cases: [string, DesignObject, number, number][] = [
    ['a square away from the lines gives six members', object('sq', rectPath(4, 1, 2, 2)), 3, 6],
    [
      'a line from the centre gives one star',
      line('l', [
        { x: 0, y: 0 },
        { x: 4, y: 3 },
      ]),
      2,
      1,
    ],
  ];

  it.each(cases)('%s, the page’s members, each with its own plan', async (_name, source, count, expected) => {
    const axis = axisOf(count);
    const page = pageMembers(source, axis, 0);
    expect(page).toHaveLength(expected);
    const c = compute();

    const shown = await c.requestJoinedPreview(source, axis, 0, true, 'canvas').promise;
    const members = shown.objects as DesignObject[];
    expect(members.map(shapeOf)).toEqual(page.map(shapeOf));
    expect(members[0]!.id).toBe(source.id);
    expect(shown.plans).toHaveLength(expected);
    shown.plans.forEach((plan, i) => expect(stitchesWithin(plan, members[i]!), `plan ${i}`).toBe(true));

    const outlines = await c.requestJoinedPreview(source, axis, 0, false, 'canvas').promise;
    expect((outlines.objects as DesignObject[]).map(shapeOf)).toEqual(page.map(shapeOf));
    expect(outlines.plans).toEqual([]);
  });

  it('answers refusals as calculation errors with the joined rules’ key', async () => {
    const c = compute();
    const square = object('sq', rectPath(4, 1, 2, 2));
    const refusals: [string, DesignObject, SymmetryAxis, number, string, object][] = [
      ['sector 2 of one line', square, axisOf(1), 2, 'symmetry.joined.invalidRegion', { objectId: 'sq', objectName: 'sq', stage: 'validation' }],
      [
        'a manual drawing',
        { ...square, params: { mode: 'manual' } } as DesignObject,
        axisOf(1),
        0,
        'symmetry.joined.unsupported',
        { objectId: 'sq', stage: 'validation' },
      ],
      ['an axis without a centre', square, { ...axisOf(1), center: undefined } as unknown as SymmetryAxis, 0, 'invalid job payload', { stage: 'validation' }],
    ];
    for (const [name, source, axis, sector, message, diagnostic] of refusals) {
      const failure = await c.requestJoinedPreview(source, axis, sector, true, 'canvas').promise.then(
        () => null,
        (e: unknown) => e,
      );
      expect(failure, name).toBeInstanceOf(CalculationError);
      expect((failure as CalculationError).message, name).toBe(message);
      expect((failure as CalculationError).diagnostic, name).toMatchObject(diagnostic);
    }
  });
});
