// The compute client: the page's side of the stitch worker. It builds job
// requests from design data and a snapshot of the five machine settings,
// queues them (one job at a time, shared by callers with the same key,
// newer work cancelling the caller's older work), runs them in the one stitch
// worker, replaces that worker after every failure or cancellation, unpacks
// the worker's packed answers and checks every diagnostic it sends back.
//
//   const compute = computeClient();
//   const job = compute.requestCompile(project, { tieStitches: true }, project, `${tabId}:export`);
//   job.promise.then(write, (e) => isJobCancelled(e) || notify(errorMessage(e)));
//   job.release();                                   // once, when the plan is no longer wanted
//
// Newer work cancels older work only within one queue kind. A compile's queue
// kind includes the caller key, so a caller supersedes only its own earlier
// compile: the preview player's next compile never cancels an export's.
import type { DesignObject, PaletteEntry, Path, Project, SymmetryAxis } from '../../document/model';
import { CalculationError, sanitizeDiagnostic, toCalculationError } from '../../engine/diagnostics';
import { settingsSnapshot, snapshotKey, type SettingsSnapshot } from '../settings/settingsStore';
import { loadEngine, loadEngineModule, loadedEngine } from '../../engine/engine';
import { isUnavailableIthParams, unavailableIthObject } from '../../engine/ith';
import { createJobQueue, type JobHandle, type JobQueue, type JobStarter, type StartedJob } from './jobQueue';
import { objectIdentity as id } from '../../engine/objectIdentity';
import { packPlan, unpackPlan, unpackPolylines, type PackedPlan, type PackedPolylines, type Point, type StitchPlan } from '../../engine/plan';
import { seedSatinStyle, type SatinStyle } from '../../engine/satinStyles';
import { createSeedAbsorber } from './seedAbsorber';
import type { CompileOptions, JobEngine, JobPayload } from '../../engine/stitchJobs';
import { createModuleWorker, startStitchWorker, type StitchWorker, type WorkerLike } from './stitchWorkerClient';
import { answerRequest, type StitchReply } from './stitchWorkerHost';

export type Polylines = Point[][];

/** Kinds that run before background work and preempt it; joined previews are foreground too. */
const FOREGROUND_KINDS = new Set([
  'compile',
  'canonical-plan',
  'live-bake',
  'instance-misses',
  'satin-styles',
  'ith-front',
  'ith-cut',
  'ith-zip',
  'ith-envelope',
  'ith-package',
]);

export interface ComputeClientOptions {
  /** The compiled engine module every new worker instantiates. */
  module?: () => Promise<WebAssembly.Module>;
  /** Creates a stitch worker; null where the platform has no workers. */
  createWorker?: (() => WorkerLike) | null;
  /** Whether the page runs inside a window; without workers, a headless run computes on this thread instead. */
  insideWindow?: boolean;
  /** The engine of a headless run without workers. */
  localEngine?: () => Promise<JobEngine>;
  /** The main thread's engine, whose caches take the worker's seeds; null while none is loaded. */
  seedEngine?: () => JobEngine | null;
  /** The current values of the five settings. */
  snapshot?: () => SettingsSnapshot;
}

function pageOptions(): Required<ComputeClientOptions> {
  const hasWorkers = typeof Worker !== 'undefined';
  return {
    module: loadEngineModule,
    createWorker: hasWorkers ? createModuleWorker : null,
    insideWindow: typeof window !== 'undefined',
    localEngine: loadEngine,
    seedEngine: loadedEngine,
    snapshot: () => settingsSnapshot(),
  };
}

/**
 * A plan as it travels inside a job's payload: plain number lists, since the
 * payload reaches the engine as JSON text, where a typed array would arrive
 * as a record of numbered fields.
 */
export const plainPlan = (plan: StitchPlan) => {
  const { xy, commands, meta, owners } = packPlan(plan);
  return { xy: Array.from(xy), commands: Array.from(commands), meta, owners };
};

/** The project as it travels to an engine: without its reference picture. */
export const withoutImage = (project: Project): Project => ({ ...project, image: null });
const workerFailure = (e: unknown) => toCalculationError(e, 'worker');

/**
 * The failure of a reply: a CalculationError with the reply's message and
 * checked diagnostic, or a plain error when nothing of the diagnostic survives.
 */
function replyFailure(error: unknown, diagnostic: unknown): Error {
  const message = typeof error === 'string' && error !== '' ? error : 'stitch worker failed';
  const checked = sanitizeDiagnostic(diagnostic);
  return checked ? new CalculationError(message, checked) : new Error(message);
}

/** The failure of a payload that names an in-the-hoop object this engine cannot stitch, before anything is queued. */
function ithCheck(payload: JobPayload): CalculationError | undefined {
  const project = payload.project as Project | undefined;
  const objects = payload.objects as readonly DesignObject[] | undefined;
  const object = (project && unavailableIthObject(project.objects)) ?? (objects && unavailableIthObject(objects));
  if (!object && !isUnavailableIthParams(payload.params)) return undefined;
  return new CalculationError('ith.error.unavailable', {
    stage: 'ith-validation',
    messageKey: 'ith.error.unavailable',
    ...(object && { objectId: object.id, objectName: object.name }),
  });
}

const failedHandle = <T>(error: Error): JobHandle<T> => {
  const promise = Promise.reject(error);
  promise.catch(() => undefined);
  return { promise, release: () => undefined };
};

/** The result the caller receives for a reply of this kind. */
function decodeResult(kind: string, result: unknown, absorbSeed: (seed: unknown) => void): unknown {
  const r = (result ?? {}) as Record<string, unknown>;
  const seeded = () => absorbSeed(r.seed);
  const polylines = (p: unknown) => unpackPolylines(p as PackedPolylines);
  switch (kind) {
    case 'compile':
    case 'canonical-plan':
      seeded();
      return unpackPlan(r.value as PackedPlan);
    case 'live-bake':
      seeded();
      return (r.value as PackedPlan[]).map(unpackPlan);
    case 'joined-preview': {
      seeded();
      return { objects: r.objects, plans: (r.plans as PackedPlan[]).map(unpackPlan) };
    }
    case 'analyze':
      seeded();
      return r.value;
    case 'plan-heat':
      seeded();
      return new Map(r.cells as [string, number][]);
    case 'instance-misses':
      seeded();
      return { runs: (r.value as unknown[]).map(polylines), hexes: r.hexes };
    case 'ith-package':
      return {
        ...r,
        frames: (r.frames as { plan: PackedPlan }[]).map((f) => ({ ...f, plan: unpackPlan(f.plan) })),
      };
    case 'ith-seam':
    case 'ith-envelope':
    case 'ith-zip':
      return polylines(result);
    case 'ith-cut':
    case 'ith-front':
      return { error: r.error, rings: polylines(r.rings) };
    default:
      return result;
  }
}

/** The parameters of in-the-hoop requests (a subset of the ITH params). */
export interface IthRequestParams {
  readonly kind?: string;
  readonly allowanceMm: number;
  readonly frontSeamOffsetMm?: number;
  readonly openings?: readonly unknown[];
  readonly stitchLenMm?: number;
  readonly passes?: number;
  readonly steps?: readonly { readonly kind?: string; readonly useOpenings?: boolean }[];
  readonly envelope?: unknown;
  readonly zip?: unknown;
  readonly [field: string]: unknown;
}

export interface BadAngleSetting {
  readonly enabled: boolean;
  readonly fromDeg: number;
  readonly toDeg: number;
}

export type CompileKind = 'compile' | 'canonical-plan';

/** The preview runs of the objects a canvas lacks: per listed object its runs and a thread colour per run. */
export interface InstanceMisses {
  readonly runs: Polylines[];
  readonly hexes: string[][];
}

export interface ComputeClient {
  submitComputeJob<T = unknown>(kind: string, key: string, payload: JobPayload, queueKind?: string): JobHandle<T>;
  cancelAllJobs(): void;
  requestCompile(
    project: Project,
    options: CompileOptions,
    identity: object,
    callerKey: string,
    snap?: SettingsSnapshot,
    kind?: CompileKind,
  ): JobHandle<StitchPlan>;
  requestAnalysis(project: Project, badAngle: BadAngleSetting | null, tabId: string, snap?: SettingsSnapshot, plan?: StitchPlan | null): JobHandle;
  requestPlanHeat(plan: StitchPlan): JobHandle<Map<string, number>>;
  requestCounts(objects: readonly DesignObject[], callerKey: string, snap?: SettingsSnapshot): JobHandle<number[]>;
  requestSatinStyles(objects: readonly DesignObject[]): JobHandle<unknown[]>;
  requestFootprints(objects: readonly DesignObject[], callerKey: string, snap?: SettingsSnapshot): JobHandle<unknown[]>;
  requestLiveBake(objects: readonly DesignObject[], snap?: SettingsSnapshot): JobHandle<StitchPlan[]>;
  requestJoinedPreview(
    source: DesignObject,
    axis: SymmetryAxis,
    sector: unknown,
    threads: boolean,
    owner: string,
    snap?: SettingsSnapshot,
  ): JobHandle<{ objects: unknown; plans: StitchPlan[] }>;
  requestIthCut(path: Path, params: IthRequestParams): JobHandle<{ error: unknown; rings: Polylines }>;
  requestIthFront(path: Path, params: IthRequestParams): JobHandle<{ error: unknown; rings: Polylines }>;
  requestIthEnvelope(path: Path, params: IthRequestParams): JobHandle<Polylines>;
  requestIthPackage(project: Project): JobHandle<{ frames: { plan: StitchPlan }[] }>;
  requestIthZip(path: Path, params: IthRequestParams): JobHandle<Polylines>;
  requestIthSeam(path: Path, params: IthRequestParams): JobHandle<Polylines>;
  requestInstanceMisses(
    objects: readonly DesignObject[],
    missIdx: readonly number[],
    palette: readonly PaletteEntry[],
    snap?: SettingsSnapshot,
  ): JobHandle<InstanceMisses>;
  /** The current settings snapshot the client puts in requests without one. */
  snapshot(): SettingsSnapshot;
}

/**
 * The starter that runs queued jobs in the stitch worker: one worker at a
 * time, created from the compiled module when a job needs one and
 * terminated by `stop`, so the next job starts in a clean engine.
 */
function stitchWorkerStarter(queue: () => JobQueue, o: Required<ComputeClientOptions>): JobStarter {
  let worker: StitchWorker | undefined;
  let generation = 0; // rises with every stop: work begun before it is dropped
  const absorbSeed = createSeedAbsorber(o.seedEngine);

  const onReply = (reply: StitchReply) => {
    if (!reply.ok || !('kind' in reply) || typeof reply.kind !== 'string') {
      const failed = reply as { id: number; error?: unknown; diagnostic?: unknown };
      queue().crash(failed.id, replyFailure(failed.error, failed.diagnostic));
      return;
    }
    if (queue().runningId() !== reply.id) return; // a late answer: neither unpacked nor seeded
    let decoded: unknown;
    try {
      decoded = decodeResult(reply.kind, reply.result, absorbSeed);
    } catch (e) {
      queue().crash(reply.id, workerFailure(e));
      return;
    }
    queue().settle(reply.id, decoded);
  };
  const onWorkerDied = () => {
    worker?.terminate();
    worker = undefined;
    const running = queue().runningId();
    if (running !== undefined) queue().crash(running, workerFailure(new Error('stitch worker failed')));
  };
  const stillRunning = (job: StartedJob, since: number) => since === generation && queue().runningId() === job.id;

  const inWorker = (job: StartedJob) => {
    const since = generation;
    o.module().then(
      (module) => {
        if (!stillRunning(job, since)) return;
        try {
          worker ??= startStitchWorker(module, onReply, onWorkerDied, o.createWorker!);
          worker.post({ id: job.id, payload: job.payload as JobPayload });
        } catch (e) {
          queue().crash(job.id, workerFailure(e));
        }
      },
      (e: unknown) => queue().crash(job.id, workerFailure(e)),
    );
  };
  const onThisThread = (job: StartedJob) => {
    const since = generation;
    o.localEngine().then(
      (engine) => {
        if (!stillRunning(job, since)) return;
        onReply(answerRequest(engine, { id: job.id, payload: job.payload as JobPayload }).reply);
      },
      (e: unknown) => queue().crash(job.id, e),
    );
  };

  return {
    start(job) {
      if (o.createWorker) inWorker(job);
      else if (!o.insideWindow) onThisThread(job);
      else queueMicrotask(() => queue().crash(job.id, new Error('stitch worker unavailable')));
    },
    stop() {
      generation += 1;
      worker?.terminate();
      worker = undefined;
    },
  };
}

export function createComputeClient(options: ComputeClientOptions = {}): ComputeClient {
  const o = { ...pageOptions(), ...options } as Required<ComputeClientOptions>;
  const queue: JobQueue = createJobQueue(stitchWorkerStarter(() => queue, o));
  const S = (snap: SettingsSnapshot) => snapshotKey(snap);
  const payloadOf = (kind: string, snap: SettingsSnapshot, fields: Record<string, unknown>): JobPayload => ({ kind, snap: { ...snap }, ...fields });

  const submit = <T>(kind: string, key: string, payload: JobPayload, queueKind = kind): JobHandle<T> => {
    const refused = ithCheck(payload);
    if (refused) return failedHandle<T>(refused);
    return queue.submit(queueKind, key, payload, FOREGROUND_KINDS.has(kind)) as JobHandle<T>;
  };
  const now = () => o.snapshot();

  const client: ComputeClient = {
    submitComputeJob: (kind, key, payload, queueKind) => submit(kind, key, payload, queueKind),
    cancelAllJobs: () => queue.cancelAll(),
    snapshot: now,

    requestCompile(project, options, identity, callerKey, snap = now(), kind = 'compile') {
      const { tieStitches, ithFrameRootId, stopAfterRegistration, multiHoop } = options;
      const sent = { tieStitches, ithFrameRootId, stopAfterRegistration, multiHoop };
      const payload = payloadOf(kind, snap, { project: withoutImage(project), options: sent });
      // The caller key is part of the queue kind: only this caller's older compile is superseded.
      return submit(kind, `compile:${id(identity)}:${callerKey}:${S(snap)}`, payload, `${kind}:${callerKey}`);
    },
    requestAnalysis(project, badAngle, tabId, snap = now(), plan = null) {
      const b = badAngle ? `${badAngle.enabled ? 1 : 0}:${badAngle.fromDeg}:${badAngle.toDeg}` : '-';
      const payload = payloadOf('analyze', snap, {
        project: withoutImage(project),
        badAngle,
        tabId,
        ...(plan && { plan: plainPlan(plan) }),
      });
      return submit('analyze', `an:${id(project)}:${tabId}:${b}:${S(snap)}`, payload);
    },
    requestPlanHeat(plan) {
      return submit('plan-heat', `plan-heat:${id(plan)}`, payloadOf('plan-heat', now(), { plan: plainPlan(plan) }));
    },
    requestCounts(objects, callerKey, snap = now()) {
      const key = `counts:${callerKey}:${JSON.stringify(objects.map((x) => x.id))}:${S(snap)}`;
      return submit('counts', key, payloadOf('counts', snap, { objects }));
    },
    requestSatinStyles(objects) {
      const paths = objects.filter((x) => x.params.mode === 'satin').map((x) => ({ path: x.path, style: (x.params as { style?: unknown }).style }));
      const handle = submit<unknown[]>('satin-styles', `satin-styles:${id(objects)}`, payloadOf('satin-styles', now(), { paths }));
      // The worker's answers spare the page's thread the same analysis.
      void handle.promise.then(
        (styles) => {
          if (!Array.isArray(styles)) return;
          paths.forEach((entry, i) => {
            if (typeof styles[i] === 'string') seedSatinStyle(entry.path, entry.style, styles[i] as SatinStyle);
          });
        },
        () => undefined,
      );
      return handle;
    },
    requestFootprints(objects, callerKey, snap = now()) {
      return submit('footprints', `footprints:${callerKey}:${S(snap)}`, payloadOf('footprints', snap, { objects }));
    },
    requestLiveBake(objects, snap = now()) {
      return submit('live-bake', `live:${id(objects)}:${S(snap)}`, payloadOf('live-bake', snap, { objects }));
    },
    requestJoinedPreview(source, axis, sector, threads, owner, snap = now()) {
      const key = `${id(source.path)}:${id(source.params)}:${id(axis)}:${String(sector)}:${String(threads)}:${S(snap)}`;
      const payload = payloadOf('joined-preview', snap, { source, axis, sector, threads });
      // Each previewing view has a queue kind of its own; no in-the-hoop check.
      return queue.submit(`joined-preview:${owner}`, key, payload, true) as JobHandle<{ objects: unknown; plans: StitchPlan[] }>;
    },
    requestIthCut(path, params) {
      const sent = { allowanceMm: params.allowanceMm };
      const payload = payloadOf('ith-cut', now(), { sourceKey: `path:${id(path)}`, path, params: sent });
      return submit('ith-cut', `ith-cut:${id(path)}:${JSON.stringify(sent)}`, payload);
    },
    requestIthFront(path, params) {
      const allowanceMm = params.frontSeamOffsetMm;
      const payload = payloadOf('ith-front', now(), { sourceKey: `path:${id(path)}`, path, params: { allowanceMm } });
      return submit('ith-front', `ith-front:${id(path)}:${String(allowanceMm)}`, payload);
    },
    requestIthEnvelope(path, params) {
      const sent = { envelope: params.envelope, allowanceMm: params.allowanceMm };
      return submit('ith-envelope', `ith-envelope:${id(path)}:${JSON.stringify(sent)}`, payloadOf('ith-envelope', now(), { path, params: sent }));
    },
    requestIthPackage(project) {
      const snap = now();
      return submit('ith-package', `ith-package:${id(project)}:${S(snap)}`, payloadOf('ith-package', snap, { project: withoutImage(project) }));
    },
    requestIthZip(path, params) {
      const key = `ith-zip:${id(path)}:${JSON.stringify([params.zip, params.allowanceMm])}`;
      return submit('ith-zip', key, payloadOf('ith-zip', now(), { path, params }));
    },
    requestIthSeam(path, params) {
      const seams = (params.steps ?? []).filter((s) => s.kind === 'seam').map((s) => s.useOpenings !== false);
      const key = `ith-seam:${id(path)}:${JSON.stringify([params.kind, params.openings, params.stitchLenMm, params.passes, seams])}`;
      return submit('ith-seam', key, payloadOf('ith-seam', now(), { sourceKey: `path:${id(path)}`, path, params }));
    },
    requestInstanceMisses(objects, missIdx, palette, snap = now()) {
      const key = `imiss:${id(objects)}:${id(palette)}:${missIdx.join(',')}:${S(snap)}`;
      return submit('instance-misses', key, payloadOf('instance-misses', snap, { objects, missIdx: [...missIdx], palette }));
    },
  };
  return client;
}

let instance: ComputeClient | null = null;

/** The page's compute client: one queue and one stitch worker for the whole application, created on first use. */
export function computeClient(): ComputeClient {
  instance ??= createComputeClient();
  return instance;
}
