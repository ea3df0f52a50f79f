// What the stitch-out stage and film read of a stitch plan: the thread-look
// instances with, per command index, how many segments come before it; the
// machine stops with their pauses; and the appliqué pieces named by the
// fabric stops with their state at a position.
//
//   const { set, countAtIndex } = filmInstancesFor(tabId, plan);
//   renderer.draw(..., { start: 0, count: countAtIndex[i]! });   // exactly the stitches before i
import type { DesignObject } from '../../document/model';
import type { StitchPlan } from '../../engine/plan';
import { planProvider } from '../../stores/compute/planProvider';
import { buildPlanInstances, type PlanLook } from '../render/instanceBuilders';
import type { InstanceSet } from '../render/instanceSet';

export interface FilmInstances {
  readonly set: InstanceSet;
  /** For every command index 0..n the number of segments drawn before it. */
  readonly countAtIndex: Uint32Array;
}

/** Whether command k draws a segment: a stitch that follows a stitch (the instance builder's rule). */
const drawsSegment = (s: StitchPlan['stitches'], k: number) => k > 0 && s[k]!.cmd === 'stitch' && s[k - 1]!.cmd === 'stitch';

/** The film's thread look: a lighter grey for a missing or unreadable colour, the depths spread over 0.07..0.93. */
const FILM_LOOK: PlanLook = { missingHex: '#888888', invalidGrey: 0.55, depth: (k, n) => (n > 1 ? 0.07 + (0.86 * k) / (n - 1) : 0.5) };

export function buildFilmInstances(plan: StitchPlan): FilmInstances {
  const s = plan.stitches;
  const countAtIndex = new Uint32Array(s.length + 1);
  let n = 0;
  for (let k = 0; k < s.length; k++) {
    countAtIndex[k] = n;
    if (drawsSegment(s, k)) n++;
  }
  countAtIndex[s.length] = n;
  return { set: buildPlanInstances(plan, undefined, undefined, FILM_LOOK), countAtIndex };
}

/** The tab's film instances of the plan, kept in the "film-inst" slot while the plan stays. */
export const filmInstancesFor = (tabId: string | undefined, plan: StitchPlan): FilmInstances =>
  planProvider().slotGetOrCompute('film-inst', tabId, plan, undefined, '', () => buildFilmInstances(plan));

export const FABRIC_PAUSE_MS = 1200;
export const STOP_PAUSE_MS = 400;

const isFabricStop = (messageKey: string) => messageKey.includes('placeFabric') || messageKey.includes('trimFabric');

export interface FilmStop {
  /** The stop's command index. */
  readonly index: number;
  readonly pauseMs: number;
}

/** The plan's machine stops in order: 1200 ms at a fabric stop, 400 ms at any other. */
export function filmStops(plan: Pick<StitchPlan, 'stitches' | 'stopHints'>): FilmStop[] {
  const hints = new Map(plan.stopHints.map((h) => [h.stitchIndex, h.messageKey]));
  const stops: FilmStop[] = [];
  plan.stitches.forEach((s, index) => {
    if (s.cmd === 'stop') stops.push({ index, pauseMs: isFabricStop(hints.get(index) ?? '') ? FABRIC_PAUSE_MS : STOP_PAUSE_MS });
  });
  return stops;
}

export type PieceState = 'oversized' | 'trimmed';

export interface AppliquePiece {
  readonly object: DesignObject;
  /** The command index of its placement stop and of its trim stop (-1: none). */
  readonly placeAt: number;
  readonly trimAt: number;
}

/** The objects the plan's fabric stops name, with their placement and trim stops. */
export function appliquePieces(plan: Pick<StitchPlan, 'stopHints'>, objects: readonly DesignObject[]): AppliquePiece[] {
  const byId = new Map<string, { placeAt: number; trimAt: number }>();
  for (const h of plan.stopHints) {
    const place = h.messageKey.includes('placeFabric');
    if (!place && !h.messageKey.includes('trimFabric')) continue;
    const entry = byId.get(h.objectId) ?? { placeAt: -1, trimAt: -1 };
    if (place) entry.placeAt = h.stitchIndex;
    else entry.trimAt = h.stitchIndex;
    byId.set(h.objectId, entry);
  }
  return objects.flatMap((object) => {
    const stops = byId.get(object.id);
    return stops ? [{ object, ...stops }] : [];
  });
}

/** A piece's state with `index` commands drawn: trimmed past its trim stop, oversized past its placement, else none. */
export function pieceState(piece: AppliquePiece, index: number): PieceState | null {
  if (piece.trimAt >= 0 && index > piece.trimAt) return 'trimmed';
  if (piece.placeAt >= 0 && index > piece.placeAt) return 'oversized';
  return null;
}
