// The stitch plan as the page holds it, and the packed forms in which plans
// and point lists cross between the engine (worker or binding) and the page.
//
// Packed forms are flat typed arrays whose buffers go on a transfer list, so
// a posted plan moves to the receiver without a copy. The owner ranges of a
// plan live in a side table keyed by the plan object: they never appear in
// the plan's JSON and do not keep the plan alive.
//
//   const transfer: Transferable[] = [];
//   worker.postMessage(packPlan(plan, transfer), transfer);
//   const back = unpackPlan(message);   // planOwners(back) is the owner list

export const COMMANDS = ['stitch', 'jump', 'trim', 'colorChange', 'stop', 'end'] as const;
export type CommandName = (typeof COMMANDS)[number];

export interface Point {
  x: number;
  y: number;
}

export interface Stitch extends Point {
  cmd: CommandName;
}

export interface PlanStats {
  stitchCount: number;
  jumpCount: number;
  trimCount: number;
  colorChanges: number;
  stops: number;
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
  threadMm: number;
  estMinutes: number;
}

export interface PlanThread {
  id: string;
  hex: string;
  name: string;
  [field: string]: unknown;
}

export interface StopHint {
  stitchIndex: number;
  messageKey: string;
  params?: Record<string, unknown>;
  objectId: string;
}

export interface StitchPlan {
  stitches: Stitch[];
  threadOrder: PlanThread[];
  stopHints: StopHint[];
  stats: PlanStats;
  positionCompensation?: unknown;
  notices?: { objectId: string; messageKey: string }[];
  [field: string]: unknown;
}

/** A half-open range of stitch indices whose "stitch" commands belong to one object. */
export interface OwnerRange {
  start: number;
  end: number;
  objectId: string;
}

export interface PackedPlan {
  xy: Float64Array;
  commands: Uint8Array;
  meta: Omit<StitchPlan, 'stitches'> & Pick<StitchPlan, 'threadOrder' | 'stopHints' | 'stats'>;
  owners: OwnerRange[];
}

/** Point lists back to back; list i holds points offsets[i] to offsets[i + 1] - 1. */
export interface PackedPolylines {
  xy: Float64Array;
  offsets: Uint32Array;
}

export function emptyStats(): PlanStats {
  return {
    stitchCount: 0,
    jumpCount: 0,
    trimCount: 0,
    colorChanges: 0,
    stops: 0,
    minX: 0,
    minY: 0,
    maxX: 0,
    maxY: 0,
    threadMm: 0,
    estMinutes: 0,
  };
}

const owners = new WeakMap<object, OwnerRange[]>();

/** The plan's owner list (empty when none was set). */
export function planOwners(plan: object): OwnerRange[] {
  return owners.get(plan) ?? [];
}

export function setPlanOwners(plan: object, list: OwnerRange[]): void {
  owners.set(plan, list);
}

const CODE_OF: Record<CommandName, number> = Object.fromEntries(COMMANDS.map((c, i) => [c, i])) as Record<CommandName, number>;

export function packPlan(plan: StitchPlan, transfer: Transferable[] = []): PackedPlan {
  const { stitches, ...meta } = plan;
  const xy = new Float64Array(stitches.length * 2);
  const commands = new Uint8Array(stitches.length);
  stitches.forEach((s, i) => {
    xy[2 * i] = s.x;
    xy[2 * i + 1] = s.y;
    commands[i] = CODE_OF[s.cmd];
  });
  transfer.push(xy.buffer, commands.buffer);
  return { xy, commands, meta, owners: planOwners(plan) };
}

export function unpackPlan(packed: PackedPlan): StitchPlan {
  const { xy, commands } = packed;
  if (xy.length !== commands.length * 2) throw new Error('packed plan: xy does not hold two numbers per command');
  const stitches: Stitch[] = new Array(commands.length);
  for (let i = 0; i < commands.length; i++) {
    const cmd = COMMANDS[commands[i]!];
    if (cmd === undefined) throw new Error(`packed plan: unknown command code ${commands[i]}`);
    stitches[i] = { x: xy[2 * i]!, y: xy[2 * i + 1]!, cmd };
  }
  const plan = { ...packed.meta, stitches } as StitchPlan;
  if (packed.owners) setPlanOwners(plan, packed.owners);
  return plan;
}

export function packPolylines(lists: readonly (readonly Point[])[], transfer: Transferable[] = []): PackedPolylines {
  let total = 0;
  for (const l of lists) total += l.length;
  const xy = new Float64Array(total * 2);
  const offsets = new Uint32Array(lists.length + 1);
  let k = 0;
  lists.forEach((l, i) => {
    for (const p of l) {
      xy[2 * k] = p.x;
      xy[2 * k + 1] = p.y;
      k++;
    }
    offsets[i + 1] = k;
  });
  transfer.push(xy.buffer, offsets.buffer);
  return { xy, offsets };
}

export function unpackPolylines(packed: PackedPolylines): Point[][] {
  const { xy, offsets } = packed;
  if (offsets.length === 0 || offsets[0] !== 0 || offsets[offsets.length - 1] !== xy.length / 2) {
    throw new Error('packed polylines: offsets do not cover the points');
  }
  const lists: Point[][] = [];
  for (let i = 0; i + 1 < offsets.length; i++) {
    const from = offsets[i]!;
    const to = offsets[i + 1]!;
    if (to < from) throw new Error('packed polylines: offsets fall');
    const l: Point[] = new Array(to - from);
    for (let k = from; k < to; k++) l[k - from] = { x: xy[2 * k]!, y: xy[2 * k + 1]! };
    lists.push(l);
  }
  return lists;
}

/** Per object id, the "stitch" commands inside its owner ranges, in plan order. */
/** The stitch runs of a plan: consecutive "stitch" commands, broken at every other command; runs of one point are left out. */
export function stitchRuns(plan: Pick<StitchPlan, 'stitches'>): Point[][] {
  const runs: Point[][] = [];
  let run: Point[] = [];
  for (const s of plan.stitches) {
    if (s.cmd === 'stitch') {
      run.push({ x: s.x, y: s.y });
      continue;
    }
    if (run.length > 1) runs.push(run);
    run = [];
  }
  if (run.length > 1) runs.push(run);
  return runs;
}

export function stitchesByObject(plan: StitchPlan): Map<string, Stitch[]> {
  const out = new Map<string, Stitch[]>();
  for (const r of planOwners(plan)) {
    let list = out.get(r.objectId);
    if (!list) out.set(r.objectId, (list = []));
    for (let i = r.start; i < Math.min(r.end, plan.stitches.length); i++) {
      const s = plan.stitches[i]!;
      if (s.cmd === 'stitch') list.push(s);
    }
  }
  return out;
}

/** A compile item: runs carry their points; other item types pass as they are. */
export interface RunItem {
  type: 'run';
  points: Point[];
  [field: string]: unknown;
}
export type PlanItem = RunItem | { type: string; [field: string]: unknown };

/** Items with each run's points moved into `runs`; a run item names its list by index (`run`). */
export interface PackedRuns {
  runs: PackedPolylines;
  items: Record<string, unknown>[];
}

const isRun = (item: PlanItem): item is RunItem => item.type === 'run';

export function packRuns(items: readonly PlanItem[], transfer: Transferable[] = []): PackedRuns {
  const lists: Point[][] = [];
  const packedItems = items.map((item) => {
    if (!isRun(item)) return { ...item };
    const { points, ...rest } = item;
    lists.push(points);
    return { ...rest, run: lists.length - 1 };
  });
  return { runs: packPolylines(lists, transfer), items: packedItems };
}

export function unpackRuns(packed: PackedRuns): PlanItem[] {
  const lists = unpackPolylines(packed.runs);
  return packed.items.map((item) => {
    if (item.type !== 'run') return { ...item } as PlanItem;
    const { run, ...rest } = item;
    const points = typeof run === 'number' ? lists[run] : undefined;
    if (!points) throw new Error(`packed runs: run item names no point list (${String(run)})`);
    return { ...rest, type: 'run', points };
  });
}
