// The 2D thread look, where WebGL2 is missing or failed: each run stroked in
// layers (shadow, dark body, body, dashed twist highlights) with three levels
// of detail by zoom. The context is already scaled to millimetres.
//
//   ctx.setTransform(s * dpr, 0, 0, s * dpr, tx * dpr, ty * dpr);
//   drawRuns2d(ctx, runs, s);
import { shade } from './threadColors';

export interface ColoredRun {
  readonly hex: string;
  readonly points: readonly { readonly x: number; readonly y: number }[];
}

export type Detail2d = 'full' | 'capsules' | 'flat';

export const detailOf = (pxPerMm: number): Detail2d => (pxPerMm >= 10 ? 'full' : pxPerMm >= 4.5 ? 'capsules' : 'flat');

interface Stroke {
  readonly color: (hex: string) => string;
  readonly width: number;
  readonly alpha: number;
  readonly dash?: readonly number[];
  readonly dashOffset?: number;
  readonly shift?: readonly [number, number];
}

const strokesOf = (i: number, detail: Detail2d): Stroke[] => {
  const all: (Stroke | null)[] = [
    detail === 'flat' ? null : { color: () => '#000000', width: 1.2 * i, alpha: 0.2, shift: [0.18 * i, 0.26 * i] },
    { color: (h) => shade(h, -0.42), width: i, alpha: 1 },
    { color: (h) => h, width: 0.72 * i, alpha: 1 },
    detail === 'full' ? { color: (h) => shade(h, -0.55), width: 0.85 * i, alpha: 0.35, dash: [0.16, 0.3], dashOffset: 0.23 } : null,
    { color: (h) => shade(h, 0.3), width: 0.5 * i, alpha: 0.5, dash: [0.24, 0.22] },
    { color: (h) => shade(h, 0.6), width: 0.24 * i, alpha: 0.6, dash: [0.16, 0.3], dashOffset: -0.02, shift: [-0.06 * i, -0.1 * i] },
  ];
  return all.filter((s): s is Stroke => s !== null);
};

function tracePath(ctx: CanvasRenderingContext2D, run: ColoredRun, dx: number, dy: number, capsules: boolean): void {
  const p = run.points;
  if (capsules) {
    for (let k = 1; k < p.length; k++) {
      ctx.moveTo(p[k - 1]!.x + dx, p[k - 1]!.y + dy);
      ctx.lineTo(p[k]!.x + dx, p[k]!.y + dy);
    }
    return;
  }
  ctx.moveTo(p[0]!.x + dx, p[0]!.y + dy);
  for (let k = 1; k < p.length; k++) ctx.lineTo(p[k]!.x + dx, p[k]!.y + dy);
}

/** Strokes the runs in the thread look at `pxPerMm` pixels per millimetre, translated by (dx, dy) mm. */
export function drawRuns2d(ctx: CanvasRenderingContext2D, runs: readonly ColoredRun[], pxPerMm: number, dx = 0, dy = 0): void {
  const detail = detailOf(pxPerMm);
  const i = Math.max(0.4, 1.1 / pxPerMm);
  ctx.save();
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  for (const run of runs) {
    if (run.points.length < 2) continue;
    for (const s of strokesOf(i, detail)) {
      ctx.beginPath();
      tracePath(ctx, run, dx + (s.shift?.[0] ?? 0), dy + (s.shift?.[1] ?? 0), detail !== 'flat');
      ctx.strokeStyle = s.color(run.hex);
      ctx.lineWidth = s.width;
      ctx.globalAlpha = s.alpha;
      ctx.setLineDash(s.dash ? [...s.dash] : []);
      ctx.lineDashOffset = s.dashOffset ?? 0;
      ctx.stroke();
    }
  }
  ctx.restore();
}
