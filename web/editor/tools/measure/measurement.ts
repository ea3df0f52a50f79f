// A measurement between two points: the distance, dx, dy, the angle measured
// with y up, and the stitch counts at 3 and 4 mm.
import type { Point } from '../../../document/model';

export interface Measurement {
  readonly from: Point;
  readonly to: Point;
  readonly mm: number;
  readonly dx: number;
  readonly dy: number;
  /** 0..360, counter-clockwise with y up. */
  readonly deg: number;
  readonly stitches3: number;
  readonly stitches4: number;
}

export function measure(from: Point, to: Point): Measurement {
  const dx = to.x - from.x,
    dy = to.y - from.y;
  const mm = Math.hypot(dx, dy);
  const deg = ((((Math.atan2(-dy, dx) * 180) / Math.PI) % 360) + 360) % 360;
  return { from, to, mm, dx, dy, deg, stitches3: Math.ceil(mm / 3), stitches4: Math.ceil(mm / 4) };
}
