// Freehand strokes into smooth paths: closure detection (a stroke that ends
// near its start becomes a closed shape, with a smooth or a cornered seam),
// resampling at a constant spacing, a moving average, and the engine's Bézier
// fitting. Smoothing 0..1 widens the spacing, the window and the tolerance.
//
//   const path = freehandToPath(pointerPoints, { smoothing: 0.4, autoClose: true });
import type { Path, Point } from '../model';
import { fitBezierSubpath } from './paths';

export interface FreehandOptions {
  readonly smoothing: number;
  readonly autoClose: boolean;
}

export interface StrokeClosure {
  points: Point[];
  closed: boolean;
  smooth: boolean;
  diagonal: number;
}

const dist = (a: Point, b: Point) => Math.hypot(a.x - b.x, a.y - b.y);
const clamp01 = (v: number) => Math.min(1, Math.max(0, Number.isFinite(v) ? v : 0));

function diagonalOf(points: readonly Point[]): number {
  if (points.length === 0) return 0;
  const xs = points.map((p) => p.x),
    ys = points.map((p) => p.y);
  return Math.hypot(Math.max(...xs) - Math.min(...xs), Math.max(...ys) - Math.min(...ys));
}

/** The point at arc length s of the polyline, with cumulative lengths given. */
function pointAt(points: readonly Point[], cum: readonly number[], s: number): Point {
  const t = Math.min(Math.max(s, 0), cum.at(-1)!);
  let i = 1;
  while (i < points.length - 1 && cum[i]! < t) i++;
  const a = points[i - 1]!,
    b = points[i]!;
  const len = cum[i]! - cum[i - 1]!;
  const u = len > 0 ? (t - cum[i - 1]!) / len : 0;
  return { x: a.x + (b.x - a.x) * u, y: a.y + (b.y - a.y) * u };
}

function cumulative(points: readonly Point[]): number[] {
  const cum = [0];
  for (let i = 1; i < points.length; i++) cum.push(cum[i - 1]! + dist(points[i - 1]!, points[i]!));
  return cum;
}

const angleOf = (a: Point, b: Point) => Math.atan2(b.y - a.y, b.x - a.x);
function turnDeg(a: number, b: number): number {
  let d = Math.abs(((b - a) * 180) / Math.PI) % 360;
  return d > 180 ? 360 - d : d;
}

/** Whether and where a stroke closes on itself, and whether its seam is smooth. */
export function detectStrokeClosure(input: readonly Point[], autoClose: boolean, thresholdDeg = 50): StrokeClosure {
  const diagonal = diagonalOf(input);
  const open = { points: [...input], closed: false, smooth: false, diagonal };
  if (!autoClose || input.length < 3) return open;
  const cum = cumulative(input);
  const L = cum.at(-1)!;
  const c = Math.max(2, 0.06 * diagonal);
  const l = Math.min(8, 0.2 * L);
  const u = Math.max(L - l, 0.6 * L);
  const first = input[0]!;
  const candidates: { p: Point; seg: number; s: number; gap: number }[] = [];
  for (let i = input.length - 1; i >= 1 && cum[i]! >= u; i--) {
    const a = input[i - 1]!,
      b = input[i]!;
    const len = cum[i]! - cum[i - 1]!;
    let t = len > 0 ? ((first.x - a.x) * (b.x - a.x) + (first.y - a.y) * (b.y - a.y)) / (len * len) : 0;
    t = Math.min(1, Math.max(t, 0, len > 0 ? (u - cum[i - 1]!) / len : 0));
    const p = { x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t };
    candidates.push({ p, seg: i - 1, s: cum[i - 1]! + t * len, gap: dist(p, first) });
  }
  if (candidates.length === 0) return open;
  const smallest = Math.min(...candidates.map((k) => k.gap));
  const endsNear = dist(input.at(-1)!, first) <= c;
  if (!endsNear && !(L > 4 * c && smallest < Math.min(c, 1.5))) return open;
  const limit = Math.min(c, smallest + 0.03);
  const cut = candidates.filter((k) => k.gap <= limit).sort((a, b) => a.s - b.s)[0]!;
  const points = input.slice(0, cut.seg + 1);
  if (dist(cut.p, input[cut.seg]!) > 1e-7) points.push(cut.p);
  if (points.length > 3 && dist(points.at(-1)!, first) <= 1e-5) points.pop();
  if (points.length < 3) return open;
  return { points, closed: true, smooth: smoothSeam(points, diagonal, thresholdDeg), diagonal };
}

function smoothSeam(points: Point[], diagonal: number, threshold: number): boolean {
  const ring = [...points, points[0]!];
  const cum = cumulative(ring);
  const L = cum.at(-1)!;
  const x = Math.max(0.4, Math.min(3, 0.04 * diagonal, 0.04 * L));
  const at = (s: number) => pointAt(ring, cum, s);
  const seamTurn = (w: number) => turnDeg(angleOf(at(L - 1.5 * w), at(L - 0.5 * w)), angleOf(at(0.5 * w), at(1.5 * w)));
  if (seamTurn(x) < threshold || seamTurn(x / 2) < 0.8 * threshold) return true;
  // Three-point tangents at the start (forward) and the end (backward).
  const p0 = at(0),
    p1 = at(x / 2),
    p2 = at(x);
  const q0 = at(L),
    q1 = at(L - x / 2),
    q2 = at(L - x);
  const start = Math.atan2(-3 * p0.y + 4 * p1.y - p2.y, -3 * p0.x + 4 * p1.x - p2.x);
  const end = Math.atan2(3 * q0.y - 4 * q1.y + q2.y, 3 * q0.x - 4 * q1.x + q2.x);
  return turnDeg(end, start) < 30;
}

/** The stroke resampled, smoothed and possibly closed; nothing for strokes too short or too small. */
export function cleanFreehandStroke(points: readonly Point[], options: FreehandOptions): { pts: Point[]; closed: boolean; smoothSeam?: boolean } | null {
  if (points.length < 3) return null;
  const s = clamp01(options.smoothing);
  const closure = detectStrokeClosure(points, options.autoClose, 45 + 25 * s);
  if (closure.diagonal < 1.5) return null;
  const spacing = 0.5 + 1.5 * s;
  const input = closure.points;
  const cum = cumulative(input);
  const total = cum.at(-1)!;
  const samples: Point[] = [];
  for (let d = 0; d <= total + 1e-12; d += spacing) samples.push(pointAt(input, cum, d));
  if (dist(samples.at(-1)!, input.at(-1)!) > 1e-6) samples.push(input.at(-1)!);
  if (closure.closed && samples.length > 3 && dist(samples.at(-1)!, samples[0]!) <= spacing * 0.25) samples.pop();
  const pts = movingAverage(samples, Math.round(1 + 3 * s), closure.closed, closure.smooth);
  if (pts.length < 2) return null;
  return closure.closed ? { pts, closed: true, smoothSeam: closure.smooth } : { pts, closed: false };
}

function movingAverage(samples: Point[], radius: number, closed: boolean, smooth: boolean): Point[] {
  const n = samples.length;
  if (closed && smooth) {
    const w = Math.min(radius, Math.floor(n / 12));
    if (w <= 0) return samples;
    return samples.map((_, i) => {
      let x = 0,
        y = 0;
      for (let k = -w; k <= w; k++) {
        const p = samples[(((i + k) % n) + n) % n]!;
        x += p.x;
        y += p.y;
      }
      return { x: x / (2 * w + 1), y: y / (2 * w + 1) };
    });
  }
  return samples.map((p, i) => {
    if (i === 0 || (!closed && i === n - 1)) return p;
    let x = 0,
      y = 0,
      count = 0;
    for (let k = Math.max(0, i - radius); k <= Math.min(n - 1, i + radius); k++) {
      x += samples[k]!.x;
      y += samples[k]!.y;
      count++;
    }
    return { x: x / count, y: y / count };
  });
}

/** A one-sub-path outline fitted to the cleaned stroke, or nothing. */
export function freehandToPath(points: readonly Point[], options: FreehandOptions): Path | null {
  const cleaned = cleanFreehandStroke(points, options);
  if (!cleaned) return null;
  const s = clamp01(options.smoothing);
  const sub = fitBezierSubpath(cleaned.pts, cleaned.closed, 0.15 + 1.35 * s, 45 + 25 * s, cleaned.closed && cleaned.smoothSeam === true);
  return sub.anchors.length < 2 ? null : { subpaths: [sub] };
}
