// The comparison drawing of the position-plan canvas: while the position
// panel's comparison switch is on, the objects' drawn outlines (before
// compensation) lie dashed over the compensated stitches, and an arrow
// shows each compensated object's shift, from its unmoved point towards
// where it is sewn. Sizes are screen pixels, independent of the zoom.
//
//   positionComparison.set(true);                      // the panel's switch
//   paintComparison(overlay, { objects, report, selection, viewport, width, height, dpr });
import { writable } from 'svelte/store';
import type { DesignObject, Path } from '../../document/model';
import { flattenPath } from '../../document/paths/paths';
import { toScreen, type Viewport } from '../view/viewport';
import { clearTarget } from './framePainter';

/** The position panel's comparison switch. */
export const positionComparison = writable(false);

export const OUTLINE_COLOR = '#af55d6';
const SHAFT_PX = 20;
const BARB_PX = 5;
const BARB_RAD = 0.5;
const MIN_SHIFT_MM = 1e-4;

interface Point {
  readonly x: number;
  readonly y: number;
}

/** One moved object of the plan's position-compensation report. */
export interface CompensatedObject {
  readonly objectId: string;
  readonly from: Point;
  readonly to: Point;
}

const isPoint = (p: unknown): p is Point => typeof p === 'object' && p !== null && Number.isFinite((p as Point).x) && Number.isFinite((p as Point).y);

/** The report's moved objects; entries without an id or finite points are left out. */
export function compensatedObjects(report: unknown): CompensatedObject[] {
  const list = (report as { objects?: unknown } | null | undefined)?.objects;
  if (!Array.isArray(list)) return [];
  return list.flatMap((e: { objectId?: unknown; from?: unknown; to?: unknown }) =>
    typeof e?.objectId === 'string' && isPoint(e.from) && isPoint(e.to) ? [{ objectId: e.objectId, from: e.from, to: e.to }] : [],
  );
}

/** The arrow of a shift in screen pixels: the shaft from the origin and the two barbs at its tip; null below 1e-4 mm. */
export function shiftArrow(from: Point, to: Point, v: Viewport): { shaft: [Point, Point]; barbs: [Point, Point] } | null {
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  const len = Math.hypot(dx, dy);
  if (!(len >= MIN_SHIFT_MM)) return null;
  const a = toScreen(v, from);
  const angle = Math.atan2(dy, dx);
  const tip = { x: a.x + Math.cos(angle) * SHAFT_PX, y: a.y + Math.sin(angle) * SHAFT_PX };
  const barb = (turn: number) => ({ x: tip.x - Math.cos(angle + turn) * BARB_PX, y: tip.y - Math.sin(angle + turn) * BARB_PX });
  return { shaft: [a, tip], barbs: [barb(BARB_RAD), barb(-BARB_RAD)] };
}

export interface ComparisonInputs {
  readonly objects: readonly DesignObject[];
  readonly report: unknown;
  readonly selection: readonly string[];
  readonly viewport: Viewport;
  readonly width: number;
  readonly height: number;
  readonly dpr: number;
}

const outlineCache = new WeakMap<Path, Point[][]>();
const outlineOf = (path: Path) => {
  let lines = outlineCache.get(path);
  if (!lines) outlineCache.set(path, (lines = flattenPath(path, 0.15)));
  return lines;
};

/** Clears the overlay and draws the outlines and, for the selected (else all) compensated objects, their arrows. */
export function paintComparison(target: HTMLCanvasElement, f: ComparisonInputs): void {
  clearTarget(target, f.width, f.height, f.dpr);
  const ctx = target.getContext('2d')!;
  ctx.setTransform(f.dpr, 0, 0, f.dpr, 0, 0);
  ctx.strokeStyle = OUTLINE_COLOR;
  ctx.lineWidth = 1.5;
  ctx.setLineDash([5, 4]);
  ctx.beginPath();
  for (const o of f.objects) {
    if (!o.visible || o.params.mode === 'none') continue;
    for (const line of outlineOf(o.path)) {
      line.forEach((p, i) => {
        const s = toScreen(f.viewport, p);
        if (i === 0) ctx.moveTo(s.x, s.y);
        else ctx.lineTo(s.x, s.y);
      });
    }
  }
  ctx.stroke();
  ctx.setLineDash([]);
  const chosen = new Set(f.selection);
  ctx.beginPath();
  for (const c of compensatedObjects(f.report)) {
    if (chosen.size > 0 && !chosen.has(c.objectId)) continue;
    const arrow = shiftArrow(c.from, c.to, f.viewport);
    if (!arrow) continue;
    const [a, tip] = arrow.shaft;
    ctx.moveTo(a.x, a.y);
    ctx.lineTo(tip.x, tip.y);
    for (const b of arrow.barbs) {
      ctx.moveTo(tip.x, tip.y);
      ctx.lineTo(b.x, b.y);
    }
  }
  ctx.stroke();
}
