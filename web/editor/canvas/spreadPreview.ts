// The spread preview's offsets on the stitch canvases: while a spread is
// previewed, each moved object's stitches (and its tint or fabric) are drawn
// shifted by its offset, without recomputing anything. The finished-frame
// pictures are neither used nor kept meanwhile.
//
//   const d = spreadDeltasOf($arrangement, tabId);
//   if (spreading(d)) renderer.upload(shiftedSet(set, d));
import type { InstanceSet } from '../render/instanceSet';
import { spreadDeltas, type ArrangementSession } from '../overlays/arrangement';

export interface Offset {
  readonly x: number;
  readonly y: number;
}

/** Object id -> the millimetres its stitches are drawn shifted by. */
export type SpreadDeltas = ReadonlyMap<string, Offset>;

export const NO_DELTAS: SpreadDeltas = new Map();

/** The offsets of the page's spread session when it previews the tab, else none. */
export function spreadDeltasOf(session: ArrangementSession | null, tabId: string): SpreadDeltas {
  return session?.kind === 'spread' && session.tabId === tabId ? spreadDeltas(session) : NO_DELTAS;
}

/** Whether any object is drawn away from its place. */
export const spreading = (deltas: SpreadDeltas): boolean => [...deltas.values()].some((d) => d.x !== 0 || d.y !== 0);

/** The offset of one object (zero when it does not move). */
export const offsetOf = (deltas: SpreadDeltas, id: string): Offset => deltas.get(id) ?? { x: 0, y: 0 };

/** A copy of the set whose segments in each moved object's range are shifted by its offset; colours and depths are shared. */
export function shiftedSet(set: InstanceSet, deltas: SpreadDeltas): InstanceSet {
  const segs = set.segs.slice();
  for (const [id, range] of set.ranges) {
    const d = deltas.get(id);
    if (!d || (d.x === 0 && d.y === 0)) continue;
    const end = Math.min(set.count, range.start + range.count);
    for (let i = range.start; i < end; i++) {
      for (let k = 0; k < 4; k++) segs[i * 4 + k] = segs[i * 4 + k]! + (k % 2 ? d.y : d.x);
    }
  }
  return { ...set, segs };
}
