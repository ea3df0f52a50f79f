// The compute client with the real engine in a stitch worker (on a
// MessageChannel in this thread, testing/channelWorker.ts): the queue, the
// worker's replacement, the unpacked answers and the checked diagnostics.
import { beforeAll, describe, expect, it } from 'vitest';
import { line, linePath, projectWith, square } from '../../document/testing/fixtures';
import type { DesignObject } from '../../document/model';
import type { SettingsSnapshot } from '../settings/settingsStore';
import { createComputeClient, type ComputeClientOptions } from './computeClient';
import { errorMessage } from '../../engine/calculationText';
import { instantiateEngine, type EngineModule } from '../../engine/engine';
import { isJobCancelled, type JobHandle } from './jobQueue';
import { emptyStats, packPlan, setPlanOwners } from '../../engine/plan';
import { runJob } from '../../engine/stitchJobs';
import type { WorkerLike } from './stitchWorkerClient';
import { channelWorker, compileTestModule, scriptedWorker } from './testing/channelWorker';
import { bakeObjects, previewRedwork } from './redworkRequests';
import { runRedworkJob, type RedworkRequest } from './redworkWorkerHost';
import { redworkChannelEnvironment } from './testing/redworkChannelWorker';
import { CalculationError } from '../../engine/diagnostics';

const defaults: SettingsSnapshot = { maxSatinStitchMm: 8, runningDynamicStrength: 4, trimThresholdMm: 8, tieStitchMm: 0.7, machineSpeedSpm: 600 };
let module: WebAssembly.Module;
beforeAll(() => {
  module = compileTestModule();
});

/** A client over channel workers; `workers` counts the workers it created. */
function client(options: ComputeClientOptions = {}, worker: () => WorkerLike = channelWorker) {
  const stats = { workers: 0 };
  let snap = defaults;
  const c = createComputeClient({
    module: () => Promise.resolve(module),
    createWorker: () => {
      stats.workers++;
      return worker();
    },
    seedEngine: () => null,
    snapshot: () => snap,
    ...options,
  });
  return { c, stats, setSnapshot: (s: SettingsSnapshot) => (snap = s) };
}

const outcome = <T>(h: JobHandle<T>) =>
  h.promise.then(
    (v) => ({ value: v }),
    (e: unknown) => (isJobCancelled(e) ? 'cancelled' : e),
  );

const twoLines = projectWith([
  line('a', [
    { x: 0, y: 0 },
    { x: 10, y: 0 },
  ]),
  line('b', [
    { x: 12, y: 0 },
    { x: 20, y: 0 },
  ]),
]);
const fills = (n: number) => projectWith(Array.from({ length: n }, (_, i) => square(`f${i}`, (i % 5) * 15, Math.floor(i / 5) * 15)));

describe('compute client', () => {
  it('compiles in the worker and answers the unpacked plan', async () => {
    const { c, stats } = client();
    const job = c.requestCompile(twoLines, { tieStitches: false }, twoLines, 'tab1||0');
    const plan = await job.promise;
    expect(plan.stats.stitchCount).toBe(10);
    expect(plan.stitches[0]).toEqual({ x: 0, y: 0, cmd: expect.any(String) });
    expect(stats.workers).toBe(1);
    const bake = await c.requestLiveBake(twoLines.objects).promise;
    expect(bake.map((p) => p.stats.stitchCount)).toEqual([5, 5]);
    expect(stats.workers).toBe(1); // one worker serves job after job
  });

  it('a caller’s newer compile cancels its older one, whose worker is replaced from the compiled module', async () => {
    const { c, stats } = client();
    const design = fills(10);
    const older = c.requestCompile(design, {}, design, 'tab1||0');
    while (stats.workers === 0) await new Promise((r) => setTimeout(r, 0)); // posted to its worker
    const newer = c.requestCompile(twoLines, {}, twoLines, 'tab1||0');
    expect(await outcome(older)).toBe('cancelled');
    expect(((await outcome(newer)) as { value: { stats: { stitchCount: number } } }).value.stats.stitchCount).toBe(10);
    expect(stats.workers).toBe(2);
  });

  // Mended: cancelling by kind alone let one caller's compile cancel another's (a preview
  // cancelled a multi-hoop export, which then ended with no file and no message).
  it('compiles of different callers do not cancel each other; each shares its own key', async () => {
    const { c } = client();
    const design = fills(3);
    const exportJob = c.requestCompile(design, {}, design, 'tab1:export-frame:1');
    const preview = c.requestCompile(twoLines, {}, twoLines, 'tab1:preview');
    const shared = c.requestCompile(twoLines, {}, twoLines, 'tab1:preview');
    const [e, p, s] = await Promise.all([outcome(exportJob), outcome(preview), outcome(shared)]);
    expect((e as { value: { stats: { stitchCount: number } } }).value.stats.stitchCount).toBeGreaterThan(100);
    expect((p as { value: unknown }).value).toBe((s as { value: unknown }).value); // one job, one result
  });

  it('keeps the settings snapshot in the key: other settings make another job', async () => {
    const { c } = client();
    const apart = projectWith([
      line('a', [
        { x: 0, y: 0 },
        { x: 10, y: 0 },
      ]),
      line('b', [
        { x: 22, y: 0 },
        { x: 30, y: 0 },
      ]),
    ]);
    const twenty = c.requestCompile(apart, {}, apart, 'x', { ...defaults, trimThresholdMm: 20 });
    expect((await twenty.promise).stats.trimCount).toBe(0); // 12 mm of travel jumps under 20 mm
    expect((await c.requestCompile(apart, {}, apart, 'x').promise).stats.trimCount).toBe(1); // and trims under 8 mm
  });

  it('sends the project without its reference picture and only the options the worker reads', async () => {
    const posted: unknown[] = [];
    const recording = () => {
      const w = channelWorker();
      const post = w.postMessage.bind(w);
      w.postMessage = (m, t) => {
        posted.push(m);
        post(m, t);
      };
      return w;
    };
    const { c } = client({}, recording);
    const pictured = { ...twoLines, image: { dataUrl: 'data:', xMm: 0, yMm: 0, widthMm: 1, heightMm: 1, opacity: 1, visible: true } };
    // The engine reads multi-hoop to refuse position compensation, as it does on the main thread.
    await c.requestCompile(pictured, { tieStitches: true, multiHoop: true, unread: 1 } as never, pictured, 'k').promise;
    const request = posted.find((m) => (m as { payload?: unknown }).payload) as { payload: Record<string, unknown> };
    expect(request.payload).toMatchObject({ kind: 'compile', snap: defaults, project: { image: null }, options: { tieStitches: true, multiHoop: true } });
    expect(request.payload.options).not.toHaveProperty('unread');
  });

  it('refuses an in-the-hoop object of an unavailable kind before anything is queued', async () => {
    const { c, stats } = client();
    const pouch = square('p', 0, 0, 20, { name: 'Pouch', params: { mode: 'ith', kind: 'zip-pouch' } as never });
    const e = await c.requestCompile(projectWith([pouch]), {}, pouch, 'k').promise.catch((x: unknown) => x);
    expect(e).toBeInstanceOf(CalculationError);
    expect((e as CalculationError).diagnostic).toEqual({
      objectId: 'p',
      objectName: 'Pouch',
      stage: 'ith-validation',
      messageKey: 'ith.error.unavailable',
    });
    expect(stats.workers).toBe(0);
  });

  it('checks the diagnostic of a failing reply and replaces the worker', async () => {
    const replies: unknown[] = [
      { ok: false, error: 'it broke', diagnostic: { objectId: 'leaf', messageKey: 'no.such.key', stage: 'fill' } },
      { ok: false, error: 'it broke', diagnostic: { objectId: 7, stage: 'nowhere' } },
      { ok: false, diagnostic: { stage: 'worker' } },
      { ok: true, result: {} }, // no kind: a failure
    ];
    const scripted = () => scriptedWorker(() => replies.shift() as Record<string, unknown>);
    const { c, stats } = client({}, scripted);
    const fail = (key: string) =>
      c.requestLiveBake([square(key, 0, 0)]).promise.then(
        () => new Error('no failure'),
        (e: unknown) => e as Error,
      );
    const first = await fail('1');
    expect(first).toBeInstanceOf(CalculationError);
    expect([first.message, (first as CalculationError).diagnostic]).toEqual(['it broke', { objectId: 'leaf', stage: 'fill' }]);
    const plain = await fail('2');
    expect([plain.name, plain.message]).toEqual(['Error', 'it broke']);
    const defaulted = await fail('3');
    expect([defaulted.message, (defaulted as CalculationError).diagnostic]).toEqual(['stitch worker failed', { stage: 'worker' }]);
    expect((await fail('4')).message).toBe('stitch worker failed');
    expect(stats.workers).toBe(4); // every failure ends its worker
  });

  it('a worker that dies fails its job with stage "worker"; the waiting jobs go on in a new worker', async () => {
    let first = true;
    const dying = () => {
      if (!first) return channelWorker();
      first = false;
      return scriptedWorker(() => ({ die: true }));
    };
    const { c, stats } = client({}, dying);
    const died = c.requestLiveBake(twoLines.objects);
    const waiting = c.requestCompile(twoLines, {}, twoLines, 'k');
    const e = (await outcome(died)) as CalculationError;
    expect([e.message, e.diagnostic?.stage]).toEqual(['stitch worker failed', 'worker']);
    expect((await waiting.promise).stats.stitchCount).toBe(10);
    expect(stats.workers).toBe(2);
  });

  it('without workers: "stitch worker unavailable" in a window, the same engine on this thread in a headless run', async () => {
    const inWindow = createComputeClient({ createWorker: null, insideWindow: true, snapshot: () => defaults });
    await expect(inWindow.requestCompile(twoLines, {}, twoLines, 'k').promise).rejects.toThrow('stitch worker unavailable');
    const engine = await instantiateEngine(module);
    const headless = createComputeClient({
      createWorker: null,
      insideWindow: false,
      localEngine: async () => engine,
      seedEngine: () => null,
      snapshot: () => defaults,
    });
    expect((await headless.requestCompile(twoLines, {}, twoLines, 'k').promise).stats.stitchCount).toBe(10);
    expect(await headless.requestAnalysis(twoLines, null, 'tab').promise).toEqual([]);
  });

  it('sends the tab’s plan with the analysis, whose thread piles it finds', async () => {
    const engine = await instantiateEngine(module);
    const headless = createComputeClient({
      createWorker: null,
      insideWindow: false,
      localEngine: async () => engine,
      seedEngine: () => null,
      snapshot: () => defaults,
    });
    const plan = await headless.requestCompile(twoLines, { tieStitches: true }, twoLines, 'k').promise;
    // The same 5 mm of the first line sewn 40 times over.
    const piled = { ...plan, stitches: Array.from({ length: 41 }, (_, i) => ({ x: i % 2 ? 5 : 0, y: 0, cmd: 'stitch' as const })) };
    setPlanOwners(piled, [{ start: 0, end: 41, objectId: twoLines.objects[0]!.id }]);
    const issues = (await headless.requestAnalysis(twoLines, { enabled: false, fromDeg: 55, toDeg: 75 }, 'tab', defaults, piled).promise) as {
      messageKey: string;
      objectId: string;
    }[];
    expect(issues.map((i) => [i.messageKey, i.objectId])).toEqual([['check.threadPile', twoLines.objects[0]!.id]]);
  });

  it('puts the worker’s seed into the main thread’s engine, whose compile of the design then hits', async () => {
    const main: EngineModule = await instantiateEngine(module);
    const { c } = client({ seedEngine: () => main });
    const design = fills(3);
    await c.requestCompile(design, {}, design, 'k').promise;
    await new Promise((r) => setTimeout(r, 20)); // the seed goes in a slice per task
    const again = runJob(main, { kind: 'compile', snap: { ...defaults }, project: design, options: {} }).result as { seed: { items: unknown[] } };
    expect(again.seed.items).toEqual([]);
  });
});

describe('redwork requests and baking', () => {
  const corner = (x: number, y: number) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
  const diamond = { subpaths: [{ closed: true, anchors: [corner(10, 0), corner(0, 10), corner(-10, 0), corner(0, -10)] }] };
  const twoLinesPath = { subpaths: [linePath({ x: 0, y: 0 }, { x: 10, y: 0 }).subpaths[0]!, linePath({ x: 10.8, y: 0 }, { x: 20, y: 0 }).subpaths[0]!] };

  it('previews each path in a worker of its own, ended after its one answer', async () => {
    const { env, stats } = redworkChannelEnvironment(module);
    const [bridged, apart] = await Promise.all([
      previewRedwork([twoLinesPath, diamond], 1, undefined, env),
      previewRedwork([twoLinesPath], 0.5, undefined, env),
    ]);
    expect(bridged[0]).toMatchObject({
      componentCount: 1,
      jumpCount: 0,
      connectors: [
        [
          { x: 10, y: 0 },
          { x: 10.8, y: 0 },
        ],
      ],
    });
    expect(bridged[0]!.sourceLengthMm).toBeCloseTo(19.2, 9);
    expect(bridged[0]!.routeLengthMm).toBeCloseTo(40, 9);
    expect(bridged[1]).toMatchObject({ componentCount: 1, jumpCount: 0, connectors: [] });
    expect(apart[0]).toMatchObject({
      componentCount: 2,
      jumpCount: 1,
      starts: [
        { x: 0, y: 0 },
        { x: 10.8, y: 0 },
      ],
    });
    expect(stats).toEqual({ started: 2, ended: 2 });
  });

  it('bakes redwork in the worker: each line out and back, and a failure named by the object id at its position', async () => {
    const { env } = redworkChannelEnvironment(module);
    const redwork = line(
      'r',
      [
        { x: 0, y: 0 },
        { x: 20, y: 0 },
      ],
      { params: { mode: 'running', stitchLenMm: 2.5, route: 'redwork' } as never },
    );
    const [baked] = await bakeObjects([redwork], undefined, [], client().c, env);
    const stitches = baked!.filter((s) => s.cmd === 'stitch');
    expect(stitches.length).toBeGreaterThanOrEqual(17);
    expect(Math.max(...stitches.map((s) => s.x))).toBeCloseTo(20, 9);
    expect(stitches.at(-1)).toMatchObject({ x: 0, y: 0 });
    expect(baked!.every((s) => s.cmd !== 'end' && s.cmd !== 'colorChange')).toBe(true);

    const broken = { ...redwork, id: 'b', path: { subpaths: 5 } as never };
    const e = (await bakeObjects([redwork, broken], undefined, ['first', 'second'], client().c, env).catch((x: unknown) => x)) as CalculationError;
    expect(e).toBeInstanceOf(CalculationError);
    expect(e.diagnostic).toMatchObject({ objectId: 'second', objectIndex: 1 });
  });

  it('fails with "cancelled" once aborted, ending the worker, and with "worker unavailable" in a window without workers', async () => {
    const { env, stats } = redworkChannelEnvironment(module);
    await expect(previewRedwork([], 0.4, AbortSignal.abort(), env)).rejects.toThrow('cancelled');
    const controller = new AbortController();
    const pending = previewRedwork([diamond], 0.4, controller.signal, env);
    controller.abort();
    await expect(pending).rejects.toThrow('cancelled');
    expect(stats.ended).toBe(stats.started);
    await expect(previewRedwork([], 0, undefined, { ...env, createWorker: () => null })).rejects.toThrow('worker unavailable');
    const main = await instantiateEngine(module);
    const headless = {
      ...env,
      createWorker: () => null,
      inWindow: false,
      runHere: (r: RedworkRequest) => Promise.resolve(runRedworkJob(main, r, false).value),
    };
    expect(await previewRedwork([diamond], 0, undefined, headless)).toMatchObject([{ componentCount: 1 }]);
  });

  const quilt = (id: string): DesignObject =>
    square(id, 0, 0, 20, {
      params: { mode: 'quilt', pattern: 'grid', sizeMm: 5, angleDeg: 0, stitchLenMm: 2.5, style: 'plain', frame: true } as never,
    });

  it('bakes quilt objects in the stitch worker, naming a failure by the object id at its batch position', async () => {
    const baked = await bakeObjects([square('s', 0, 0), quilt('q')], undefined, ['first', 'second'], client().c);
    expect(baked).toHaveLength(2);
    expect(baked[1]!.length).toBeGreaterThan(50);
    expect(baked[1]!.every((s) => s.cmd !== 'end' && s.cmd !== 'colorChange')).toBe(true);
    // A quilt needs a closed shape: the open one at position 1 fails under the id given for it.
    const open = line(
      'o',
      [
        { x: 0, y: 0 },
        { x: 20, y: 0 },
      ],
      { params: quilt('q').params },
    );
    const e = (await bakeObjects([square('s', 0, 0), open], undefined, ['first', 'second'], client().c).catch((x: unknown) => x)) as CalculationError;
    expect(e).toBeInstanceOf(CalculationError);
    expect(e.diagnostic).toMatchObject({ objectId: 'second', objectIndex: 1, stage: 'quilt', messageKey: 'quilt.error.shapeRequired' });
  });

  it('a bake whose settings changed while it ran fails with "settings changed"', async () => {
    const baked = packPlan({
      stitches: [
        { x: 0, y: 0, cmd: 'stitch' },
        { x: 1, y: 0, cmd: 'end' },
      ],
      threadOrder: [],
      stopHints: [],
      stats: emptyStats(),
    });
    let answer: () => void = () => undefined;
    const reply = { ok: true, kind: 'live-bake', result: { value: [baked] } };
    const slow = () => scriptedWorker(() => new Promise((resolve) => (answer = () => resolve(reply))));
    const { c, setSnapshot } = client({}, slow);
    const same = bakeObjects([quilt('q')], undefined, [], c);
    await new Promise((r) => setTimeout(r, 0));
    answer();
    expect(await same).toEqual([[{ x: 0, y: 0, cmd: 'stitch' }]]);
    const changed = bakeObjects([quilt('q')], undefined, [], c);
    await new Promise((r) => setTimeout(r, 0));
    setSnapshot({ ...defaults, trimThresholdMm: 9 });
    answer();
    await expect(changed).rejects.toThrow('settings changed');
  });
});

describe('errorMessage', () => {
  it.each([
    ['a position key', new Error('position.error.tooLarge'), 'exceeds the position compensation computation limit'],
    ['a plain message', new Error('disk full'), 'disk full'],
    ['a value that is no error', 'oops', 'oops'],
    [
      'a calculation error without a reason',
      new CalculationError('x', { objectName: 'Leaf', stage: 'fill' }),
      'Leaf — Step: Calculate fill stitches — No more specific cause is available for this error.',
    ],
    ['a calculation error without a diagnostic', new CalculationError('x'), 'No more specific cause is available for this error.'],
    [
      'missing characters without a list',
      new CalculationError('x', { messageKey: 'fonts.missing' }),
      'The text contains characters missing from the embroidery font.',
    ],
  ])('of %s', (_, error, text) => {
    expect(errorMessage(error)).toContain(text);
  });
});
