// The fold line of an in-the-hoop envelope as its panel edits it: a segment
// {start, end} with the back pieces' overlap and hem. The position is the
// fold's midpoint measured across the outline, perpendicular to the fold (0 %
// and 100 % at the outline's extremes); a new position slides the fold
// perpendicular to itself, a new angle turns it about its midpoint.
//
//   foldPosition(fold, outline);            // 50 for a fold through the middle
//   withFoldAngle(fold, 90);                // the same fold, upright
import type { Point } from '../../document/model';

export interface EnvelopeFold {
  readonly start: Point;
  readonly end: Point;
  readonly overlapMm: number;
  readonly hemMm: number;
}

/** Folds shorter than this have no direction; the template's fold is used instead. */
export const MIN_FOLD_MM = 0.01;

const length = (f: EnvelopeFold) => Math.hypot(f.end.x - f.start.x, f.end.y - f.start.y);
const midpoint = (f: EnvelopeFold) => ({ x: (f.start.x + f.end.x) / 2, y: (f.start.y + f.end.y) / 2 });
/** The unit normal of the fold. */
function normal(f: EnvelopeFold): Point {
  const l = length(f);
  return { x: -(f.end.y - f.start.y) / l, y: (f.end.x - f.start.x) / l };
}
function across(f: EnvelopeFold, outline: readonly Point[]): { min: number; max: number } {
  const n = normal(f);
  const values = outline.map((p) => p.x * n.x + p.y * n.y);
  return { min: Math.min(...values), max: Math.max(...values) };
}

/** The stored fold, or the template's (with the stored overlap and hem) when the stored one is missing or too short to have a direction. */
export function usableFold(stored: EnvelopeFold | undefined, template: EnvelopeFold): EnvelopeFold {
  if (!stored) return template;
  return length(stored) >= MIN_FOLD_MM ? stored : { ...template, overlapMm: stored.overlapMm, hemMm: stored.hemMm };
}

/** Where the fold's midpoint lies across the outline, in percent. */
export function foldPosition(fold: EnvelopeFold, outline: readonly Point[]): number {
  const { min, max } = across(fold, outline);
  const m = midpoint(fold);
  const n = normal(fold);
  return max - min > 0 ? ((m.x * n.x + m.y * n.y - min) / (max - min)) * 100 : 50;
}

/** The fold slid perpendicular to itself so that its midpoint lies at `percent` across the outline. */
export function withFoldPosition(fold: EnvelopeFold, outline: readonly Point[], percent: number): EnvelopeFold {
  const { min, max } = across(fold, outline);
  const n = normal(fold);
  const m = midpoint(fold);
  const shift = min + (Math.min(100, Math.max(0, percent)) / 100) * (max - min) - (m.x * n.x + m.y * n.y);
  const moved = (p: Point) => ({ x: p.x + n.x * shift, y: p.y + n.y * shift });
  return { ...fold, start: moved(fold.start), end: moved(fold.end) };
}

/** The fold's angle in whole degrees within -180..180, counter-clockwise with y up. */
export function foldAngle(fold: EnvelopeFold): number {
  // "+ 0" shows a level fold as 0, not -0.
  return Math.round((Math.atan2(-(fold.end.y - fold.start.y), fold.end.x - fold.start.x) * 180) / Math.PI) + 0;
}

/** The fold turned about its midpoint to `degrees`, keeping its length. */
export function withFoldAngle(fold: EnvelopeFold, degrees: number): EnvelopeFold {
  const m = midpoint(fold);
  const half = length(fold) / 2;
  const a = (degrees * Math.PI) / 180;
  const d = { x: Math.cos(a) * half, y: -Math.sin(a) * half };
  return { ...fold, start: { x: m.x - d.x, y: m.y - d.y }, end: { x: m.x + d.x, y: m.y + d.y } };
}
