// The stitches of the objects a move, scale or rotation is carrying, taken
// from the live instance set as one SVG path per object in its thread colour,
// so the canvas can draw them thinly under the gesture's transform. A joined
// run of segments becomes one line; the whole preview is capped so a gesture
// over a dense design stays fluid (the objects past the cap show their
// outline only).
import type { Affine } from '../../document/model';
import type { InstanceSet } from '../render/instanceSet';

export const MOTION_SEGMENT_CAP = 40_000;

/** A running gesture: the ids it carries and its transform in millimetres. */
export interface StitchMotion {
  readonly ids: readonly string[];
  readonly matrix: Affine;
}

export interface MotionStitchPath {
  readonly id: string;
  readonly hex: string;
  /** SVG path data in millimetres. */
  readonly d: string;
}

const channel = (v: number) =>
  Math.round(Math.min(1, Math.max(0, v)) * 255)
    .toString(16)
    .padStart(2, '0');

/** The moved objects' stitches, in set order, up to `cap` segments in all. */
export function motionStitchPaths(set: InstanceSet, ids: readonly string[], cap = MOTION_SEGMENT_CAP): MotionStitchPath[] {
  const out: MotionStitchPath[] = [];
  let left = cap;
  const ranges = ids.flatMap((id) => {
    const r = set.ranges.get(id);
    return r && r.count > 0 ? [{ id, ...r }] : [];
  });
  ranges.sort((a, b) => a.start - b.start);
  for (const { id, start, count } of ranges) {
    if (count > left) break;
    left -= count;
    const s = set.segs;
    const parts: string[] = [];
    for (let k = start; k < start + count; k++) {
      const i = 4 * k;
      const joins = k > start && s[i] === s[i - 2] && s[i + 1] === s[i - 1];
      parts.push(joins ? `L${s[i + 2]} ${s[i + 3]}` : `M${s[i]} ${s[i + 1]}L${s[i + 2]} ${s[i + 3]}`);
    }
    const c = 3 * start;
    out.push({ id, hex: `#${channel(set.cols[c]!)}${channel(set.cols[c + 1]!)}${channel(set.cols[c + 2]!)}`, d: parts.join('') });
  }
  return out;
}
