// The stitch engine's job protocol on the page's side of the binding: one
// payload {kind, snap, ...} answered by an engine copy, in the stitch worker
// or on the calling thread.
//
// The engine answers a JSON record whose {"$array": i} stand for the typed
// arrays it hands over beside it; runJob puts them in place and collects
// their buffers for the transfer list, so plans and polylines move to the
// receiver without a copy.
//
//   const { kind, result, transfer } = runJob(engine, { kind: 'compile', snap, project, options });
//   const plan = requestDispatcher(engine, payload).value;   // unpacked, on this thread
import { CalculationError } from './diagnostics';
import type { BindingFlatArray } from './bindingTypes';
import type { EngineModule } from './engine';
import { unwrap } from './reply';
import { type PackedPlan, type PackedPolylines, type PackedRuns, type Stitch, type StitchPlan, unpackPlan } from './plan';

/** The five settings every job carries. */
export interface EngineSettings {
  maxSatinStitchMm: number;
  runningDynamicStrength: number;
  trimThresholdMm: number;
  tieStitchMm: number;
  machineSpeedSpm: number;
}

export interface JobPayload {
  kind: string;
  snap: EngineSettings;
  [field: string]: unknown;
}

export interface CompileOptions {
  tieStitches?: boolean;
  ithFrameRootId?: string;
  stopAfterRegistration?: boolean;
  multiHoop?: boolean;
}

type FlatArray = BindingFlatArray;

/** A job's seed: the engine cache entries written while it ran. */
export interface Seed {
  prototypes: [string, PackedPolylines][];
  items: [string, PackedRuns][]; // unpackRuns (plan.ts) puts their points back
  solos: [string, PackedPolylines][];
  designTokens: string[];
}

export interface JobAnswer {
  kind: string;
  result: unknown;
  transfer: ArrayBuffer[];
}

/** The engine functions the job protocol uses. */
export type JobEngine = Pick<EngineModule, 'dispatchJob' | 'mergeSeed'>;

function isArrayRef(v: unknown): v is { $array: number } {
  return typeof v === 'object' && v !== null && typeof (v as { $array?: unknown }).$array === 'number' && Object.keys(v).length === 1;
}

/** The record with every array reference replaced by its array. */
function revive(value: unknown, arrays: FlatArray[]): unknown {
  if (Array.isArray(value)) return value.map((v) => revive(v, arrays));
  if (typeof value !== 'object' || value === null) return value;
  if (isArrayRef(value)) {
    const a = arrays[value.$array];
    if (!a) throw new Error(`engine reply names array ${value.$array}, which it did not give`);
    return a;
  }
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(value)) out[k] = revive(v, arrays);
  return out;
}

/** The record with every typed array replaced by a reference into the list. */
function flatten(value: unknown, arrays: FlatArray[]): unknown {
  if (value instanceof Float64Array || value instanceof Uint8Array || value instanceof Uint32Array) {
    arrays.push(value);
    return { $array: arrays.length - 1 };
  }
  if (Array.isArray(value)) return value.map((v) => flatten(v, arrays));
  if (typeof value !== 'object' || value === null) return value;
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(value)) out[k] = flatten(v, arrays);
  return out;
}

/** Runs one job; a failure throws the CalculationError the engine answered. */
export function runJob(engine: JobEngine, payload: JobPayload): JobAnswer {
  return jobAnswer(engine.dispatchJob(JSON.stringify(payload)));
}

/** The answer of an engine job reply (the job protocol's or the redwork job's); a failure throws its CalculationError. */
export function jobAnswer(engineReply: ReturnType<EngineModule['dispatchJob']>): JobAnswer {
  const reply = unwrap(engineReply, (f) => new CalculationError(f.detail, JSON.parse(f.diagnostic ?? 'null')));
  return {
    kind: reply.kind,
    result: revive(JSON.parse(reply.json), reply.arrays),
    transfer: reply.arrays.map((a) => a.buffer as ArrayBuffer),
  };
}

/** Stores a worker's seed in this engine copy's caches; a refused seed throws "seed.invalid". */
export function mergeSeed(engine: JobEngine, seed: Seed): void {
  const arrays: FlatArray[] = [];
  const text = JSON.stringify(flatten(seed, arrays));
  unwrap(engine.mergeSeed(text, arrays));
}

/** A job answered on the calling thread, its plans and polylines unpacked. */
export function requestDispatcher(engine: JobEngine, payload: JobPayload): Record<string, unknown> {
  const { kind, result } = runJob(engine, payload);
  const r = result as Record<string, unknown>;
  if (kind === 'compile' || kind === 'canonical-plan') return { ...r, value: unpackPlan(r.value as PackedPlan) };
  if (kind === 'live-bake') return { ...r, value: (r.value as PackedPlan[]).map(unpackPlan) };
  return r;
}

/** Compiles a project into a stitch plan on the calling thread. */
export function compileProject(engine: JobEngine, project: unknown, options: CompileOptions, snap: EngineSettings): StitchPlan {
  return requestDispatcher(engine, { kind: 'compile', snap, project, options }).value as StitchPlan;
}

/** One object's stitches as the page's main thread computes them (every command of its one-object plan). */
export function computeObjectStitches(engine: JobEngine, object: unknown, snap: EngineSettings): Stitch[] {
  const plans = requestDispatcher(engine, { kind: 'live-bake', snap, objects: [object] }).value as StitchPlan[];
  return plans[0]!.stitches;
}

/** One object compiled alone: its stitches without "end" and "colorChange". */
export function compileObjectAlone(engine: JobEngine, object: unknown, snap: EngineSettings): Stitch[] {
  return computeObjectStitches(engine, object, snap).filter((s) => s.cmd !== 'end' && s.cmd !== 'colorChange');
}
