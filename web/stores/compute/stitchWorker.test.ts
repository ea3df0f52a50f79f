// The stitch worker's protocol, driven as the page drives it, with the worker
// on a MessageChannel in this thread (testing/channelWorker.ts).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';
import { type EngineModule, instantiateEngine } from '../../engine/engine';
import { type PackedPlan, unpackPlan } from '../../engine/plan';
import { type EngineSettings, type JobPayload, type Seed, mergeSeed, requestDispatcher, runJob } from '../../engine/stitchJobs';
import { answerRequest, type StitchReply } from './stitchWorkerHost';
import { startStitchWorker, type StitchWorker } from './stitchWorkerClient';
import { channelWorker, compileTestModule } from './testing/channelWorker';

const root = (p: string) => fileURLToPath(new URL(`../../../${p}`, import.meta.url));
const snap: EngineSettings = { maxSatinStitchMm: 8, runningDynamicStrength: 4, trimThresholdMm: 8, tieStitchMm: 0.7, machineSpeedSpm: 600 };

interface CorpusCase {
  name: string;
  project: unknown;
  options?: object;
  snap?: Partial<EngineSettings>;
}
const corpus: CorpusCase[] = JSON.parse(readFileSync(root('engine/compile/compile_corpus.json'), 'utf8'));
const compilePayload = (c: CorpusCase): JobPayload => ({
  kind: 'compile',
  snap: { ...snap, ...c.snap },
  project: c.project,
  options: c.options ?? {},
});

const line = (id: string, colorId: string, from: [number, number], to: [number, number], extra: object = {}) => ({
  id,
  name: `Object ${id}`,
  colorId,
  visible: true,
  params: { mode: 'running', stitchLenMm: 2.5 },
  path: {
    subpaths: [{ closed: false, anchors: [from, to].map(([x, y]) => ({ p: { x, y }, hIn: null, hOut: null })) }],
  },
  ...extra,
});
const project = (objects: object[]) => ({
  designName: 'Test',
  objects,
  palette: [{ id: 'red', hex: '#ff0000', name: 'Red' }],
  hoop: { name: 'Test', widthMm: 100, heightMm: 100 },
});

let module: WebAssembly.Module;
beforeAll(() => {
  module = compileTestModule();
});

/** The page's side in miniature: one job at a time, cancelling ends the worker, the next job starts a new one. */
class Client {
  spawned = 0;
  private worker: StitchWorker | undefined;
  private nextId = 1;
  private pending = new Map<number, { resolve: (r: StitchReply) => void; reject: (e: Error) => void }>();

  run(payload: JobPayload): Promise<StitchReply> {
    if (!this.worker) {
      this.spawned++;
      this.worker = startStitchWorker(
        module,
        (reply) => {
          this.pending.get(reply.id)?.resolve(reply);
          this.pending.delete(reply.id);
        },
        (e) => this.cancel(e),
        channelWorker,
      );
    }
    const id = this.nextId++;
    const answer = new Promise<StitchReply>((resolve, reject) => this.pending.set(id, { resolve, reject }));
    this.worker.post({ id, payload });
    return answer;
  }

  cancel(reason = new Error('cancelled')): void {
    this.worker?.terminate();
    this.worker = undefined;
    for (const p of this.pending.values()) p.reject(reason);
    this.pending.clear();
  }
}

const ok = (r: StitchReply) => {
  if (!r.ok) throw new Error(`job failed: ${r.error} ${JSON.stringify(r.diagnostic)}`);
  return r.result as { value: PackedPlan; seed: Seed };
};

describe('stitch worker protocol', () => {
  it('answers every kind: compile and live-bake with packed plans, later kinds as not available, unknown kinds as failures', async () => {
    const client = new Client();
    const p = project([line('a', 'red', [0, 0], [10, 0]), line('b', 'red', [12, 0], [20, 0])]);
    for (const kind of ['compile', 'canonical-plan']) {
      const reply = await client.run({ kind, snap, project: p, options: {} });
      expect(reply).toMatchObject({ id: expect.any(Number), ok: true, kind });
      const { value } = ok(reply);
      expect(value.xy).toBeInstanceOf(Float64Array);
      expect(value.commands).toBeInstanceOf(Uint8Array);
      expect(unpackPlan(value).stats.stitchCount).toBe(10);
    }
    const baked = await client.run({ kind: 'live-bake', snap, objects: p.objects });
    expect((ok(baked).value as unknown as PackedPlan[]).length).toBe(2);

    const ring = (r: number) => ({
      closed: true,
      anchors: [
        [-r, -r],
        [r, -r],
        [r, r],
        [-r, r],
      ].map(([x, y]) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false })),
    });
    const styles = await client.run({
      kind: 'satin-styles',
      snap,
      paths: [
        { path: line('l', 'red', [0, 0], [10, 0]).path, style: 'auto' },
        { path: { subpaths: [ring(10), ring(7)] } },
        { path: { subpaths: [ring(10), ring(7)] }, style: 'contour' },
      ],
    });
    expect(ok(styles)).toEqual(['contour', 'rails', 'contour']);

    const counts = ok(await client.run({ kind: 'counts', snap, objects: p.objects })) as unknown as number[];
    expect(counts).toHaveLength(2);
    expect(counts.every((n) => n > 0)).toBe(true);

    // The in-the-hoop outline jobs answer their rings packed: a 20 mm square grown by 2 mm.
    const cut = ok(await client.run({ kind: 'ith-cut', snap, path: { subpaths: [ring(10)] }, params: { allowanceMm: 2 } })) as unknown as {
      rings: { xy: Float64Array };
    };
    expect(cut.rings.xy).toBeInstanceOf(Float64Array);
    expect(Math.max(...cut.rings.xy)).toBeCloseTo(12, 1);

    const boxes = ok(await client.run({ kind: 'footprints', snap, objects: p.objects })) as unknown as { minX: number; maxX: number }[];
    expect(boxes.map((b) => b.maxX - b.minX)).toEqual([10, 8]);
    const issues = ok(await client.run({ kind: 'analyze', snap, project: p, badAngle: null })) as unknown as { value: unknown[] };
    expect(issues.value).toEqual([]);

    // Mended: an unknown kind fails rather than answering success with no value.
    expect(await client.run({ kind: 'no-such-kind', snap })).toEqual({
      id: expect.any(Number),
      ok: false,
      error: 'unknown job kind "no-such-kind"',
      diagnostic: { stage: 'worker' },
    });
    expect(client.spawned).toBe(1); // failures answer; the worker lives on
  });

  it('fails a job that carries an in-the-hoop object of an unavailable kind', async () => {
    const pouch = line('z', 'red', [0, 0], [10, 0], { name: 'Pouch', params: { mode: 'ith', kind: 'zip-pouch' } });
    expect(await new Client().run({ kind: 'compile', snap, project: project([pouch]) })).toMatchObject({
      ok: false,
      error: 'ith.error.unavailable',
      diagnostic: { objectId: 'z', objectName: 'Pouch', stage: 'ith-validation', messageKey: 'ith.error.unavailable' },
    });
  });

  it('sends only the valid fields of a diagnostic', () => {
    const failing = {
      dispatchJob: () => ({
        ok: false as const,
        code: 'compile.failed' as const,
        detail: 'fonts.missing',
        diagnostic: JSON.stringify({
          objectId: 'x'.repeat(300),
          objectName: 'Leaf',
          objectIndex: 100000,
          stage: 'somewhere',
          messageKey: 'fonts.missing',
          messageParams: { chars: 'äö', count: 2 },
        }),
      }),
      mergeSeed: () => ({ ok: true as const, value: null }),
    };
    expect(answerRequest(failing, { id: 7, payload: { kind: 'compile', snap } }).reply).toEqual({
      id: 7,
      ok: false,
      error: 'fonts.missing',
      diagnostic: { objectName: 'Leaf', messageKey: 'fonts.missing', messageParams: { chars: 'äö' } },
    });
    const empty = { ...failing, dispatchJob: () => ({ ok: false as const, code: 'compile.failed' as const, detail: 'x', diagnostic: '{"stage": 3}' }) };
    expect(answerRequest(empty, { id: 8, payload: { kind: 'compile', snap } }).reply).toEqual({ id: 8, ok: false, error: 'x' });
  });

  it('loads the settings snapshot and resets the seed before each job', async () => {
    const client = new Client();
    const p = project([line('a', 'red', [0, 0], [10, 0]), line('b', 'red', [22, 0], [30, 0])]);
    const trims = async (trimThresholdMm: number) =>
      unpackPlan(ok(await client.run({ kind: 'compile', snap: { ...snap, trimThresholdMm }, project: p })).value).stats.trimCount;
    expect(await trims(8)).toBe(1); // 12 mm of travel trims at 8 mm
    expect(await trims(20)).toBe(0); // and jumps at 20 mm
    const again = ok(await client.run({ kind: 'compile', snap: { ...snap, trimThresholdMm: 20 }, project: p }));
    expect(again.seed.items).toEqual([]); // every object was a hit: nothing new to seed
  });

  it('cancelling ends the worker; the next job starts a fresh one from the compiled module', async () => {
    const client = new Client();
    const payload = compilePayload(corpus.find((c) => c.name === 'curves')!);
    const first = ok(await client.run(payload));
    expect(first.seed.items.length).toBeGreaterThan(0);

    const cancelled = client.run(payload);
    client.cancel();
    await expect(cancelled).rejects.toThrow('cancelled');

    const fresh = ok(await client.run(payload));
    expect(client.spawned).toBe(2);
    expect(fresh.seed.items.length).toBe(first.seed.items.length); // empty caches: everything computed again
    expect(fresh.value.xy).toEqual(first.value.xy);
  });

  it('a worker compile seeds the main thread, whose compile of the same design then hits the caches', async () => {
    const payload = compilePayload(corpus.find((c) => c.name === 'scribbles')!);
    const fromWorker = ok(await new Client().run(payload));
    const main: EngineModule = await instantiateEngine(module);
    mergeSeed(main, fromWorker.seed);
    const { result } = runJob(main, payload);
    const onMain = result as { value: PackedPlan; seed: Seed };
    expect(onMain.seed.items).toEqual([]);
    expect(onMain.seed.solos).toEqual([]);
    expect(onMain.value.xy).toEqual(fromWorker.value.xy);
    expect(onMain.value.commands).toEqual(fromWorker.value.commands);
    expect(onMain.value.meta).toEqual(fromWorker.value.meta);
    // The main thread's dispatcher answers unpacked plans.
    expect(requestDispatcher(main, payload).value).toEqual(unpackPlan(fromWorker.value));
  });
});

// Every number as the bits of its double, as the native parity answers write them.
function bits(value: unknown): unknown {
  if (typeof value === 'number') {
    const view = new DataView(new ArrayBuffer(8));
    view.setFloat64(0, value);
    return `0x${view.getBigUint64(0).toString(16).padStart(16, '0')}`;
  }
  if (Array.isArray(value)) return value.map(bits);
  if (typeof value === 'object' && value !== null) return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, bits(v)]));
  return value;
}

const cli = root('build/native/engine/cli/tessaline-cli');
describe.skipIf(!existsSync(cli))('compile corpus through the worker', () => {
  it('gives the native build’s packed plans, bit for bit', async () => {
    // The parity file names the corpus cases in an order of its own: pair them by name.
    const parityFile = root('engine/parity/corpus/compile.jsonl');
    const names = readFileSync(parityFile, 'utf8')
      .split('\n')
      .filter(Boolean)
      .map((l) => (JSON.parse(l) as { args: { name: string } }).args.name);
    const results = execFileSync(cli, ['parity', parityFile], { encoding: 'utf8', maxBuffer: 1 << 28 })
      .split('\n')
      .filter(Boolean)
      .map((l) => JSON.parse(l).result);
    const native = new Map(names.map((name, i) => [name, results[i]]));
    expect(results.length).toBe(names.length);
    expect(new Set(names)).toEqual(new Set(corpus.map((c) => c.name)));
    expect(corpus.length).toBeGreaterThanOrEqual(20);
    const client = new Client();
    for (const c of corpus) {
      const { value } = ok(await client.run(compilePayload(c)));
      expect({ name: c.name, plan: { xy: bits([...value.xy]), commands: [...value.commands], meta: bits(value.meta), owners: bits(value.owners) } }).toEqual({
        name: c.name,
        plan: native.get(c.name),
      });
    }
    // Compiling the whole corpus twice is work that grows with the corpus, not a latency under test.
  }, 60_000);
});

// The fill corpus's cases as projects: a generator case becomes a design of
// its one fill object, a plan case keeps its project.
interface FillCase {
  fn: 'fillRuns' | 'fillPlan';
  args: { path?: unknown; params?: object; project?: unknown };
}
const fillProjects = readFileSync(root('engine/parity/corpus/fill.jsonl'), 'utf8')
  .split('\n')
  .filter(Boolean)
  .map((l) => JSON.parse(l) as FillCase)
  .map((c) =>
    c.fn === 'fillPlan'
      ? c.args.project
      : {
          designName: 'Fill',
          objects: [{ id: 'a', name: 'Object a', colorId: 'red', visible: true, params: c.args.params, path: c.args.path }],
          palette: [{ id: 'red', hex: '#cb3939', name: 'Red' }],
          hoop: { name: 'Test 200', widthMm: 200, heightMm: 200 },
        },
  );
describe.skipIf(!existsSync(cli))('fill corpus through the worker', () => {
  it('gives the native build’s packed plans, bit for bit', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'fill-plans-'));
    try {
      const file = join(dir, 'fill-plans.jsonl');
      writeFileSync(file, fillProjects.map((project) => JSON.stringify({ fn: 'fillPlan', args: { project } })).join('\n') + '\n');
      const native = execFileSync(cli, ['parity', file], { encoding: 'utf8', maxBuffer: 1 << 28 })
        .split('\n')
        .filter(Boolean)
        .map((l) => JSON.parse(l).result);
      expect(native.length).toBe(fillProjects.length);
      expect(fillProjects.length).toBeGreaterThanOrEqual(20);
      const client = new Client();
      for (const [i, project] of fillProjects.entries()) {
        const { value } = ok(await client.run({ kind: 'compile', snap, project, options: {} }));
        expect({ i, plan: { xy: bits([...value.xy]), commands: [...value.commands], meta: bits(value.meta), owners: bits(value.owners) } }).toEqual({
          i,
          plan: native[i],
        });
      }
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }, 60_000);
});
