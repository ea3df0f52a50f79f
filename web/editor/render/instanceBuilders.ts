// Building instance sets on the page: from per-object runs (cache hits plus
// worker results, or runs the main thread's engine computes), from a whole
// stitch plan, and from plain polylines in one colour. The colour and depth
// rules are the engine's instance builder's (its "instances" job answers
// the same set for the same runs).
//
//   const runs = computeObjectRuns(engine, drawable, drawable.map((_, i) => i), palette, snap);
//   const set = buildRunInstances(drawable, runs);
import type { DesignObject, PaletteEntry } from '../../document/model';
import { planOwners, type PackedPolylines, type Point, type StitchPlan, unpackPolylines } from '../../engine/plan';
import { runJob, type EngineSettings, type JobEngine } from '../../engine/stitchJobs';
import type { ColoredRun } from './fallback2d';
import type { InstanceRange, InstanceSet } from './instanceSet';
import { rowBrightness, threadRgb } from './threadColors';

export type ObjectRuns = readonly ColoredRun[];

const DEPTH_START = 0.07;
const DEPTH_SPAN = 0.86;

/** The visible objects whose mode sews something, in stitching order. */
export const drawableObjects = (objects: readonly DesignObject[]): DesignObject[] => objects.filter((o) => o.visible && o.params.mode !== 'none');

class SetWriter {
  readonly segs: Float32Array;
  readonly cols: Float32Array;
  readonly depth: Float32Array;
  n = 0;

  constructor(count: number) {
    this.segs = new Float32Array(count * 4);
    this.cols = new Float32Array(count * 3);
    this.depth = new Float32Array(count);
  }

  push(x0: number, y0: number, x1: number, y1: number, rgb: readonly number[], factor: number, depth: number): void {
    const i = this.n++;
    this.segs.set([x0, y0, x1, y1], i * 4);
    for (let c = 0; c < 3; c++) this.cols[i * 3 + c] = Math.min(1, rgb[c]! * factor);
    this.depth[i] = depth;
  }

  done(ranges: ReadonlyMap<string, InstanceRange> = new Map()): InstanceSet {
    return { segs: this.segs, cols: this.cols, depth: this.depth, count: this.n, ranges };
  }
}

const segmentsOf = (runs: ObjectRuns) => runs.reduce((n, r) => n + Math.max(0, r.points.length - 1), 0);

/** One set from each object's runs; object d gets the depth slice from 0.07 + d * 0.86 / objects. */
export function buildRunInstances(objects: readonly { readonly id: string }[], runsPerObject: readonly ObjectRuns[]): InstanceSet {
  const counts = runsPerObject.map(segmentsOf);
  const w = new SetWriter(counts.reduce((a, b) => a + b, 0));
  const slice = DEPTH_SPAN / Math.max(1, objects.length);
  const ranges = new Map<string, InstanceRange>();
  objects.forEach((o, d) => {
    const y = counts[d]!;
    const start = DEPTH_START + d * slice;
    ranges.set(o.id, { start: w.n, count: y });
    let k = 0;
    for (const run of runsPerObject[d] ?? []) {
      const rgb = threadRgb(run.hex);
      const p = run.points;
      for (let i = 1; i < p.length; i++, k++) {
        const depth = y > 1 ? start + (k / (y - 1)) * slice * 0.95 : start;
        const a = p[i - 1]!;
        const b = p[i]!;
        w.push(a.x, a.y, b.x, b.y, rgb, rowBrightness(a.x, a.y, b.x, b.y), depth);
      }
    }
  });
  return w.done(ranges);
}

type Offsets = ReadonlyMap<string, { readonly x: number; readonly y: number }>;

/**
 * The plan's drawn segments: the index of every stitch that follows a stitch,
 * its colour index and the offset of its owner, leaving out the hidden
 * objects' segments. A segment belongs to the owner of its end point; its
 * start moves with it.
 */
function planSegments(plan: StitchPlan, hiddenObjectIds: ReadonlySet<string>, offsets: Offsets) {
  const s = plan.stitches;
  const hidden = new Uint8Array(s.length);
  const offsetAt: ({ readonly x: number; readonly y: number } | undefined)[] = [];
  for (const r of planOwners(plan)) {
    if (hiddenObjectIds.has(r.objectId)) hidden.fill(1, r.start, r.end);
    const d = offsets.get(r.objectId);
    if (d) for (let i = r.start; i < r.end; i++) offsetAt[i] = d;
  }
  const kept: { index: number; color: number; dx: number; dy: number }[] = [];
  let color = 0;
  for (let i = 0; i < s.length; i++) {
    if (s[i]!.cmd === 'colorChange') color += 1;
    if (i > 0 && s[i]!.cmd === 'stitch' && s[i - 1]!.cmd === 'stitch' && !hidden[i]) {
      const d = offsetAt[i];
      kept.push({ index: i, color, dx: d?.x ?? 0, dy: d?.y ?? 0 });
    }
  }
  return kept;
}

const planHex = (plan: StitchPlan, color: number, missing = '#808080') => plan.threadOrder[color]?.hex ?? missing;

/** How a whole plan's set colours and layers its segments: the canvas's way unless given. */
export interface PlanLook {
  /** The colour of a segment whose colour index has no thread. */
  readonly missingHex: string;
  /** The grey of a thread colour that is no six-digit hex. */
  readonly invalidGrey: number;
  /** The depth of segment k of n. */
  readonly depth: (k: number, n: number) => number;
}

const CANVAS_LOOK: PlanLook = { missingHex: '#808080', invalidGrey: 0.5, depth: (k, n) => DEPTH_START + (0.85 * k) / Math.max(1, n - 1) };

/**
 * The whole plan's set: a segment per stitch that follows a stitch, in the
 * thread order's colour for its colour index (grey when missing), leaving out
 * the segments owned by the hidden objects and shifting those of objects with
 * an offset (a spread preview).
 */
export function buildPlanInstances(
  plan: StitchPlan,
  hiddenObjectIds: ReadonlySet<string> = new Set(),
  offsets: Offsets = new Map(),
  look: PlanLook = CANVAS_LOOK,
): InstanceSet {
  const s = plan.stitches;
  const kept = planSegments(plan, hiddenObjectIds, offsets);
  const w = new SetWriter(kept.length);
  const n = kept.length;
  kept.forEach(({ index: i, color, dx, dy }, k) => {
    const [a, b] = [s[i - 1]!, s[i]!];
    w.push(
      a.x + dx,
      a.y + dy,
      b.x + dx,
      b.y + dy,
      threadRgb(planHex(plan, color, look.missingHex), look.invalidGrey),
      rowBrightness(a.x, a.y, b.x, b.y),
      look.depth(k, n),
    );
  });
  return w.done();
}

/** The same segments as colour runs for the 2D look: consecutive segments of one colour and offset join. */
export function planRuns(plan: StitchPlan, hiddenObjectIds: ReadonlySet<string> = new Set(), offsets: Offsets = new Map()): ColoredRun[] {
  const s = plan.stitches;
  const runs: { hex: string; points: { x: number; y: number }[] }[] = [];
  let last: { index: number; color: number; dx: number; dy: number } | null = null;
  for (const seg of planSegments(plan, hiddenObjectIds, offsets)) {
    const joins = last && last.index === seg.index - 1 && last.color === seg.color && last.dx === seg.dx && last.dy === seg.dy;
    const at = (i: number) => ({ x: s[i]!.x + seg.dx, y: s[i]!.y + seg.dy });
    if (joins) runs[runs.length - 1]!.points.push(at(seg.index));
    else runs.push({ hex: planHex(plan, seg.color), points: [at(seg.index - 1), at(seg.index)] });
    last = seg;
  }
  return runs;
}

/** Polylines in one colour without row brightness (the freehand stroke preview). */
export function buildPolylineInstances(polylines: readonly (readonly { x: number; y: number }[])[], hex: string): InstanceSet {
  const n = polylines.reduce((sum, p) => sum + Math.max(0, p.length - 1), 0);
  const w = new SetWriter(n);
  const rgb = threadRgb(hex);
  for (const p of polylines) {
    for (let i = 1; i < p.length; i++) w.push(p[i - 1]!.x, p[i - 1]!.y, p[i]!.x, p[i]!.y, rgb, 1, n === 1 ? 0.5 : w.n / (n - 1));
  }
  return w.done();
}

/** The answer of an "instance-misses" job as runs: per listed object its polylines, a hex per run. */
export function missRuns(polylines: readonly (readonly Point[])[][], hexes: readonly (readonly string[])[]): ObjectRuns[] {
  return polylines.map((lines, k) => lines.map((points, r) => ({ hex: hexes[k]?.[r] ?? '', points })));
}

/** The preview runs of the listed objects (indices into `objects`, each seeing the objects after it), on this thread. */
export function computeObjectRuns(
  engine: JobEngine,
  objects: readonly DesignObject[],
  missIdx: readonly number[],
  palette: readonly PaletteEntry[],
  snap: EngineSettings,
): ObjectRuns[] {
  const { result } = runJob(engine, { kind: 'instance-misses', snap, objects, missIdx: [...missIdx], palette });
  const r = result as { value: PackedPolylines[]; hexes: string[][] };
  return missRuns(r.value.map(unpackPolylines), r.hexes);
}
