// Density heat: the thread laid per square millimetre on 1 mm cells, from the
// engine's thread heat. Plans of 8,000 stitches or more get their cells from
// the stitch worker, smaller ones on the page thread; cells are cached on the
// plan. The picture is one pixel per cell, green up to 4.2 mm/mm² and
// through yellow and orange to dark red at 33.6.
//
//   const job = heatCells(plan, deps);          // {promise, release}
//   const picture = heatPicture(await job.promise);
//   img.src = picture.canvas.toDataURL(); place at picture.originMm
import type { ComputeClient } from '../../stores/compute/computeClient';
import type { JobHandle } from '../../stores/compute/jobQueue';
import { isHeavyStitchCount } from '../../engine/planThresholds';
import type { StitchPlan } from '../../engine/plan';
import { runJob, type EngineSettings, type JobEngine } from '../../engine/stitchJobs';

export type HeatCells = ReadonlyMap<string, number>;

const cellsOfPlan = new WeakMap<StitchPlan, HeatCells>();

export interface HeatDeps {
  readonly compute: Pick<ComputeClient, 'requestPlanHeat'>;
  readonly engine: () => JobEngine;
  readonly snapshot: () => EngineSettings;
}

/** Whether the plan's heat is computed in the stitch worker. */
export const heatInWorker = (plan: StitchPlan): boolean => isHeavyStitchCount(plan.stitches.length);

/** The plan's heat cells: cached on the plan, else from the worker (large plans) or this thread. */
export function heatCells(plan: StitchPlan, deps: HeatDeps): JobHandle<HeatCells> {
  const cached = cellsOfPlan.get(plan);
  if (cached) return { promise: Promise.resolve(cached), release: () => undefined };
  if (heatInWorker(plan)) {
    const job = deps.compute.requestPlanHeat(plan);
    return { promise: job.promise.then((cells) => (cellsOfPlan.set(plan, cells), cells)), release: job.release };
  }
  try {
    const xy = plan.stitches.flatMap((s) => [s.x, s.y]);
    const commands = plan.stitches.map((s) => CODES[s.cmd]);
    const { result } = runJob(deps.engine(), { kind: 'plan-heat', snap: deps.snapshot(), plan: { xy, commands } });
    const cells: HeatCells = new Map((result as { cells: [string, number][] }).cells);
    cellsOfPlan.set(plan, cells);
    return { promise: Promise.resolve(cells), release: () => undefined };
  } catch (e) {
    const promise = Promise.reject(e);
    promise.catch(() => undefined);
    return { promise, release: () => undefined };
  }
}

const CODES: Record<string, number> = { stitch: 0, jump: 1, trim: 2, colorChange: 3, stop: 4, end: 5 };

const STOPS: readonly [number, number, number, number][] = [
  [4.2, 120, 48, 0.32],
  [8.4, 55, 48, 0.45],
  [16.8, 28, 48, 0.58],
  [25.2, 0, 48, 0.7],
  [33.6, 0, 28, 0.82],
];

/** A cell's colour as [hue, saturation %, lightness %, alpha]. */
export function heatColor(d: number): readonly [number, number, number, number] {
  if (d <= 4.2) return [120, 90, 48, 0.18 + (0.14 * d) / 4.2];
  const v = Math.min(d, 33.6);
  for (let i = 1; i < STOPS.length; i++) {
    const [d1, h1, l1, a1] = STOPS[i]!;
    if (v > d1) continue;
    const [d0, h0, l0, a0] = STOPS[i - 1]!;
    const t = (v - d0) / (d1 - d0);
    return [h0 + (h1 - h0) * t, 90, l0 + (l1 - l0) * t, a0 + (a1 - a0) * t];
  }
  return [0, 90, 28, 0.82];
}

export interface HeatPicture {
  readonly canvas: HTMLCanvasElement;
  /** The design position of the picture's top-left corner and its size, in mm (one cell per mm). */
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
}

const pictures = new WeakMap<HeatCells, HeatPicture>();

function hslToRgb(h: number, s: number, l: number): [number, number, number] {
  const a = s * Math.min(l, 1 - l);
  const f = (n: number) => {
    const k = (n + h / 30) % 12;
    return Math.round(255 * (l - a * Math.max(-1, Math.min(k - 3, 9 - k, 1))));
  };
  return [f(0), f(8), f(4)];
}

/** The cells painted one pixel per cell over their index range; cached per cell map. Null without cells. */
export function heatPicture(cells: HeatCells, doc: Document = document): HeatPicture | null {
  const hit = pictures.get(cells);
  if (hit) return hit;
  if (cells.size === 0) return null;
  let minX = Infinity,
    minY = Infinity,
    maxX = -Infinity,
    maxY = -Infinity;
  const parsed: [number, number, number][] = [];
  for (const [key, d] of cells) {
    const [x = 0, y = 0] = key.split('|').map(Number);
    parsed.push([x, y, d]);
    minX = Math.min(minX, x);
    minY = Math.min(minY, y);
    maxX = Math.max(maxX, x);
    maxY = Math.max(maxY, y);
  }
  const w = maxX - minX + 1;
  const h = maxY - minY + 1;
  const canvas = doc.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  const ctx = canvas.getContext('2d')!;
  const image = ctx.createImageData(w, h);
  for (const [x, y, d] of parsed) {
    const [hue, sat, light, alpha] = heatColor(d);
    const [r, g, b] = hslToRgb(hue, sat / 100, light / 100);
    const i = ((y - minY) * w + (x - minX)) * 4;
    image.data.set([r, g, b, Math.round(alpha * 255)], i);
  }
  ctx.putImageData(image, 0, 0);
  const picture = { canvas, x: minX - 0.5, y: minY - 0.5, width: w, height: h };
  pictures.set(cells, picture);
  return picture;
}
