// The object-order tools with the real engine: sorting and travel on this
// thread, the optimiser in its own worker.
import { beforeAll, describe, expect, it } from 'vitest';
import { line, projectWith } from '../../document/testing/fixtures';
import type { DesignObject } from '../../document/model';
import { instantiateEngine, type EngineModule } from '../../engine/engine';
import { optimizeObjectOrder, planTravel, sortObjectsByColor } from './objectOrder';
import { emptyStats } from '../../engine/plan';
import { compileTestModule } from './testing/channelWorker';
import { redworkChannelEnvironment } from './testing/redworkChannelWorker';

const snap = { maxSatinStitchMm: 8, runningDynamicStrength: 4, trimThresholdMm: 8, tieStitchMm: 0.7, machineSpeedSpm: 600 };
let module: WebAssembly.Module;
let engine: EngineModule;
beforeAll(async () => {
  module = compileTestModule();
  engine = await instantiateEngine(module);
});

const colored = (id: string, colorId: string, y: number, fields: Partial<DesignObject> = {}) =>
  line(
    id,
    [
      { x: 0, y },
      { x: 10, y },
    ],
    { colorId, ...fields },
  );

describe('object order', () => {
  it('measures a plan’s jumps and trims', () => {
    const plan = {
      stitches: [
        { x: 0, y: 0, cmd: 'stitch' as const },
        { x: 3, y: 4, cmd: 'jump' as const },
        { x: 3, y: 4, cmd: 'trim' as const },
        { x: 3, y: 14, cmd: 'jump' as const },
      ],
      threadOrder: [],
      stopHints: [],
      stats: emptyStats(),
    };
    expect(planTravel(engine, plan)).toEqual({ travelMm: 15, trims: 1 });
  });

  it('sorts by colour, stably', () => {
    const palette = projectWith([]).palette;
    const [a, b] = [palette[0]!.id, palette[1]!.id];
    const project = projectWith([colored('x', a, 0), colored('y', b, 10), colored('z', a, 20)]);
    expect(sortObjectsByColor(engine, project)).toEqual({ order: ['x', 'z', 'y'], changed: true });
  });

  it('optimises in a worker of its own, saving a colour change but never moving a locked object', async () => {
    const palette = projectWith([]).palette;
    const [a, b] = [palette[0]!.id, palette[1]!.id];
    const { env, stats } = redworkChannelEnvironment(module);
    const free = await optimizeObjectOrder(projectWith([colored('x', a, 0), colored('y', b, 30), colored('z', a, 5)]), snap, undefined, env);
    expect(free).toMatchObject({ order: ['x', 'z', 'y'], changed: true, repaired: false });
    expect(free.after.trims).toBeLessThan(free.before.trims);
    const locked = await optimizeObjectOrder(
      projectWith([colored('x', a, 0), colored('y', b, 30), colored('z', a, 5, { locked: true })]),
      snap,
      undefined,
      env,
    );
    expect(locked).toMatchObject({ order: ['x', 'y', 'z'], changed: false });
    expect(stats).toEqual({ started: 2, ended: 2 });
  });
});
