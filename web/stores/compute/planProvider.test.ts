// The plan provider over the real engine: on the main thread for small
// designs, in the stitch worker (on a MessageChannel, testing/channelWorker.ts)
// for the rest.
import { get, writable } from 'svelte/store';
import { beforeAll, describe, expect, it } from 'vitest';
import { line, projectWith, square, testSettings } from '../../document/testing/fixtures';
import type { Project } from '../../document/model';
import type { StitchParams } from '../../document/model/params';
import type { SettingsSnapshot } from '../settings/settingsStore';
import { createComputeClient } from './computeClient';
import { countKey } from './countCache';
import { createCorrectedPlanView } from './correctedPlanView';
import { instantiateEngine, type EngineModule } from '../../engine/engine';
import { MemoryBudget } from '../../engine/memoryBudget';
import { installIthEngine } from '../../engine/ith';
import { frameProjects, installMultiHoopEngine, registrationMark } from '../../engine/multiHoop';
import { createPlanProvider, type PlanProvider } from './planProvider';
import { emptyStats, packPlan } from '../../engine/plan';
import type { JobEngine } from '../../engine/stitchJobs';
import { channelWorker, compileTestModule, scriptedWorker } from './testing/channelWorker';

const defaults: SettingsSnapshot = { maxSatinStitchMm: 8, runningDynamicStrength: 4, trimThresholdMm: 8, tieStitchMm: 0.7, machineSpeedSpm: 600 };
// The default fill without underlay, so that the designs at and past the
// main thread's limit are sized by the fill's own rows alone.
const fill = { ...testSettings.fill, underlay: 'none' } as unknown as StitchParams;
const squares = (n: number): Project =>
  projectWith(Array.from({ length: n }, (_, i) => square(`s${i}`, (i % 4) * 12, Math.floor(i / 4) * 12, 10, { params: fill })));
const compensated = (p: Project): Project => ({ ...p, positionCompensation: { enabled: true, modelVersion: 1, strengthPct: 1, rangeMm: 20, maxShiftMm: 1 } });

let module: WebAssembly.Module;
let engine: EngineModule;
beforeAll(async () => {
  module = compileTestModule();
  engine = await instantiateEngine(module);
  installMultiHoopEngine(engine);
  installIthEngine(engine);
});

function provider(budget = new MemoryBudget(1 << 30), mainEngine: () => JobEngine = () => engine) {
  let snap = defaults;
  const stats = { workers: 0 };
  const compute = createComputeClient({
    module: async () => module,
    createWorker: () => {
      stats.workers++;
      return channelWorker();
    },
    seedEngine: () => null,
    snapshot: () => snap,
  });
  const plans = createPlanProvider({ engine: mainEngine, compute, budget, snapshot: () => snap });
  return { plans, stats, budget, setSnapshot: (s: Partial<SettingsSnapshot>) => (snap = { ...defaults, ...s }) };
}

describe('plan provider', () => {
  it('compiles a design at the limit on the main thread and one past it in the worker', async () => {
    const { plans, stats } = provider();
    const small = squares(11);
    const here = await plans.planForTab(small, 't1').promise;
    expect(stats.workers).toBe(0);
    expect(here.stats.stitchCount).toBeGreaterThan(1000);
    const large = squares(12);
    const there = await plans.planForTab(large, 't1').promise;
    expect(stats.workers).toBe(1);
    expect(there.stats.stitchCount).toBeGreaterThan(here.stats.stitchCount);
  });

  it('answers from its cache per tab, project and the five settings', async () => {
    const { plans, setSnapshot } = provider();
    const project = squares(2);
    const plan = plans.storePlan('t1', project, await plans.planForTab(project, 't1').promise);
    expect(await plans.planForTab(project, 't1').promise).toBe(plan);
    expect(plans.cachedPlan('t2', project)).toBeUndefined();
    expect(plans.cachedPlan('t1', { ...project, objects: [...project.objects] })).toBeUndefined(); // an edit makes new records
    setSnapshot({ tieStitchMm: 1 });
    expect(plans.cachedPlan('t1', project)).toBeUndefined();
    setSnapshot({});
    expect(plans.cachedPlan('t1', project)).toBe(plan);
    expect(plans.cachedPlan('t1', project, 'frame-1')).toBeUndefined();
    const frame = plans.storePlan('t1', project, { ...plan }, 'frame-1');
    expect(plans.cachedPlan('t1', project, 'frame-1')).toBe(frame);
    expect(plans.cachedPlan('t1', project)).toBe(plan);
  });

  it('keeps plans with position compensation apart and compiles them in the worker; an equal rebuilt setting still hits', async () => {
    const { plans, stats } = provider();
    const plain = squares(2);
    const plan = plans.storePlan('t1', plain, await plans.planForTab(plain, 't1').promise);
    const on = compensated(plain);
    expect(plans.cachedPlan('t1', on)).toBeUndefined();
    const moved = await plans.planForTab(on, 't1').promise;
    expect(moved.positionCompensation).toMatchObject({ modelVersion: 1, settings: { strengthPct: 1 } });
    expect(stats.workers).toBe(1);
    const corrected = plans.storePlan('t1', on, { ...plan });
    expect(plans.cachedPlan('t1', compensated(plain))).toBe(corrected);
    expect(plans.cachedPlan('t1', { ...on, positionCompensation: { ...on.positionCompensation!, rangeMm: 10 } })).toBeUndefined();
    expect(plans.cachedPlan('t1', plain)).toBe(plan);
  });

  it('never serves a design with an in-the-hoop object of an unavailable kind', async () => {
    const { plans } = provider();
    const pouch = projectWith([square('p', 0, 0, 20, { params: { mode: 'ith', kind: 'zip-pouch' } as never })]);
    plans.storePlan('t1', pouch, { stitches: [] } as never);
    expect(plans.cachedPlan('t1', pouch)).toBeUndefined();
    await expect(plans.planForTab(pouch, 't1').promise).rejects.toMatchObject({ diagnostic: { messageKey: 'ith.error.unavailable' } });
    // An in-the-hoop object with an open outline: its check reports an issue, so every request recomputes.
    const open = projectWith([
      line(
        'o',
        [
          { x: 0, y: 0 },
          { x: 10, y: 0 },
        ],
        {
          params: {
            mode: 'ith',
            kind: 'turn-flat',
            stitchLenMm: 2.5,
            passes: 2,
            frontSeamOffsetMm: 0.5,
            allowanceMm: 5,
            openings: [],
            layers: [],
            steps: [],
            preparedPartIds: [],
          },
        },
      ),
    ]);
    plans.storePlan('t1', open, { stitches: [] } as never);
    expect(plans.cachedPlan('t1', open)).toBeUndefined();
    const fine = squares(1);
    plans.storePlan('t1', fine, { stitches: [] } as never);
    expect(plans.cachedPlan('t1', fine)).toBeDefined();
  });

  it('compiles multi-hoop frames with a stop after the marks from the second frame on, here or in the worker', async () => {
    const { plans, stats } = provider();
    const hoop = { name: 'Test', widthMm: 200, heightMm: 200 };
    const design = projectWith(
      [
        line('a', [
          { x: -120, y: 0 },
          { x: 120, y: 0 },
        ]),
        registrationMark({ x: 0, y: 50 }, 'c1', 'm'),
      ],
      { hoop },
    );
    const frames = frameProjects(design, {
      enabled: true,
      mode: 'grid',
      hoopOverlapMm: 12,
      offsetMm: { x: 0, y: 0 },
      stitchOverlapMm: 4,
      keepWhole: true,
    }).frames;
    const [first, second] = await Promise.all(frames.map((f, k) => plans.framePlanForTab(f.project, k, 't1').promise));
    expect(stats.workers).toBe(0);
    expect([first!.stats.stops, second!.stats.stops]).toEqual([0, 1]);
    // Position compensation cannot follow a design over frames: the worker refuses it as the main thread would.
    await expect(plans.framePlanForTab(compensated(frames[1]!.project), 1, 't1').promise).rejects.toMatchObject({ message: 'position.error.multihoop' });
    expect(stats.workers).toBe(1);
  });

  it('caches the design checks’ compile only for the plain options', () => {
    const { plans } = provider();
    const project = squares(2);
    const plain = plans.compileCached('t1', project, { tieStitches: true });
    expect(plans.cachedPlan('t1', project)).toBe(plain);
    expect(plans.compileCached('t1', project, { tieStitches: true })).toBe(plain);
    const other = squares(2);
    expect(plans.compileCached('t1', other, { tieStitches: true, stopAfterRegistration: true })).not.toBe(plain);
    expect(plans.cachedPlan('t1', other)).toBeUndefined();
  });

  it('without a tab id compiles every time and caches nothing', async () => {
    const { plans } = provider();
    const project = squares(1);
    const plan = plans.storePlan(undefined, project, await plans.planForTab(project, undefined).promise);
    expect(plan.stats.stitchCount).toBeGreaterThan(0);
    expect(plans.cachedPlan(undefined, project)).toBeUndefined();
    let runs = 0;
    plans.slotGetOrCompute('gl-inst', undefined, project, null, 'k', () => ++runs);
    plans.slotGetOrCompute('gl-inst', undefined, project, null, 'k', () => ++runs);
    expect(runs).toBe(2);
  });

  it('raises a failed main-thread compile from the call itself', () => {
    const failing: JobEngine = {
      dispatchJob: () => ({ ok: false, code: 'compile.failed', detail: 'compute.invalidParameters', diagnostic: '{"stage":"fill"}' }),
      mergeSeed: () => ({ ok: true, value: null }),
    };
    const { plans } = provider(undefined, () => failing);
    expect(() => plans.planForTab(squares(1), 't1')).toThrow('compute.invalidParameters');
  });

  it('drops entries by the memory budget, least recently used first, keeping the active tab’s', () => {
    const budget = new MemoryBudget(2500);
    const { plans } = provider(budget);
    const value = () => ({ stitches: Array.from({ length: 10 }, (_, i) => ({ x: i, y: i, cmd: 'stitch' })) }); // 1,128 bytes
    const p = squares(1);
    budget.activate('active');
    for (const tab of ['active', 'a', 'b']) plans.storePlan(tab, p, value() as never);
    expect(['active', 'a', 'b'].map((t) => plans.cachedPlan(t, p) !== undefined)).toEqual([true, true, true]);
    plans.cachedPlan('a', p); // touched: b is now the oldest inactive entry
    plans.storePlan('c', p, value() as never);
    expect(['active', 'a', 'b', 'c'].map((t) => plans.cachedPlan(t, p) !== undefined)).toEqual([true, true, false, true]);
    const picture = { width: 100, height: 100, getContext: () => null }; // 40,000 bytes: dropped at once
    plans.slotPut('gl-picture', 'a', p, null, 'k', picture);
    expect(picture).toMatchObject({ width: 0, height: 0 });
    expect(plans.slotGet('gl-picture', 'a', p, null, 'k')).toBeUndefined();
  });

  it('frees the caches and counts of closed tabs', () => {
    const { plans, budget } = provider();
    const p = squares(1);
    plans.storePlan('open', p, { stitches: [] } as never);
    plans.storePlan('closed', p, { stitches: [] } as never);
    plans.slotPut('gl-inst', 'closed', p.objects, p.palette, 'k', { buffers: 1 });
    const key = countKey(p.objects[0]!, defaults);
    plans.storeCounts('closed', [key], [12]);
    expect(plans.dropClosedTabs(['open'])).toEqual(['closed']);
    expect(plans.cachedPlan('closed', p)).toBeUndefined();
    expect(plans.cachedCount(key)).toBeUndefined();
    expect(plans.cachedPlan('open', p)).toBeDefined();
    expect(budget.stats().entries).toBe(1);
  });

  it('needs a wait on switching to a heavy tab unless its stitch pictures are ready', () => {
    const { plans } = provider();
    const light = squares(3);
    const heavy = squares(12);
    expect(plans.tabSwitchNeedsWait('t', light, false)).toBe(false);
    expect(plans.tabSwitchNeedsWait('t', heavy, false)).toBe(true);
    expect(plans.tabSwitchNeedsWait('t', heavy, true)).toBe(true);
    plans.slotPut('gl-inst', 't', heavy.objects, heavy.palette, '8|4', { buffers: 1 });
    expect(plans.tabSwitchNeedsWait('t', heavy, true)).toBe(false);
  });

  it('counts: stores per tab, tells listeners, and prunes keys no tab uses', () => {
    const { plans } = provider();
    const [a, b] = squares(2).objects;
    const ka = countKey(a!, defaults);
    const kb = countKey(b!, defaults);
    expect(ka).not.toBe(kb);
    expect(countKey({ ...a! }, defaults)).toBe(ka); // same path, params and colour: same key
    const calls: number[] = [];
    const stop = plans.subscribeCounts(() => calls.push(plans.countsVersion()));
    plans.storeCounts('t1', [ka, kb], [10, 20]);
    plans.storeCounts('t1', [ka], [10]); // nothing changed: no call
    plans.setTabCountKeys('t1', [kb]);
    expect([plans.cachedCount(ka), plans.cachedCount(kb)]).toEqual([undefined, 20]);
    stop();
    plans.pruneCounts([]);
    expect(calls).toEqual([1, 2]);
  });
});

describe('corrected plan view', () => {
  function view(plans: PlanProvider, project: Project) {
    const active = writable({ tabId: 't1', project });
    const problems: string[] = [];
    const plan = createCorrectedPlanView(plans, {
      active,
      liveCalculation: writable(true),
      settingsKey: writable(plans.planSettingsKey()),
      retry: writable(0),
      reportProblem: (tab, area, e) => problems.push(`${tab} ${area}: ${(e as Error).message}`),
      clearProblem: (tab) => problems.push(`${tab} cleared`),
    })(true);
    return { active, problems, plan };
  }
  const settle = () => new Promise((r) => setTimeout(r, 20));

  it('compiles the compensated design in the worker, stores it, and drops what arrives after the project changed', async () => {
    const packed = packPlan({ stitches: [{ x: 0, y: 0, cmd: 'stitch' }], threadOrder: [], stopHints: [], stats: emptyStats() });
    let hold = false;
    const worker = () => scriptedWorker(() => (hold ? null : { ok: true, kind: 'canonical-plan', result: { value: structuredClone(packed) } }));
    const plans = createPlanProvider({
      engine: () => engine,
      compute: createComputeClient({ module: async () => module, createWorker: worker, seedEngine: () => null, snapshot: () => defaults }),
      budget: new MemoryBudget(1 << 30),
      snapshot: () => defaults,
    });
    const project = compensated(squares(2));
    const { active, problems, plan } = view(plans, project);
    const seen: unknown[] = [];
    const stop = plan.subscribe((p) => seen.push(p));
    while (!plans.cachedPlan('t1', project)) await settle();
    expect(get(plan)).toBe(plans.cachedPlan('t1', project));
    expect(get(plan)?.stitches).toHaveLength(1);
    expect(problems).toEqual(['t1 cleared']);

    hold = true; // the next job is still running when the project changes
    const edited = compensated(squares(3));
    active.set({ tabId: 't1', project: edited });
    active.set({ tabId: 't1', project: { ...edited, positionCompensation: { ...edited.positionCompensation!, enabled: false } } });
    expect(get(plan)).toBeNull();
    await settle();
    expect(plans.cachedPlan('t1', edited)).toBeUndefined();
    expect(problems).toEqual(['t1 cleared']); // the cancelled job stays silent
    stop();
    expect(seen[0]).toBeNull();
  });

  it('reports a failed compile as a problem of the canvas', async () => {
    const { plans } = provider();
    // Two squares 300 m apart: beyond what compensation may compute.
    const far = projectWith([square('a', 0, 0, 10, { params: fill }), square('b', 300000, 0, 10, { params: fill })]);
    const { problems, plan } = view(plans, compensated(far));
    const stop = plan.subscribe(() => undefined);
    while (problems.length === 0) await settle();
    expect(problems).toEqual(['t1 canvas: position.error.tooLarge']);
    expect(get(plan)).toBeNull();
    stop();
  });
});
