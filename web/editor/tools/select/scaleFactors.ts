// Scale factors from a dragged handle: proportional on corners unless Shift,
// per axis otherwise (edge handles change only their axis). Dragging past the
// anchor mirrors, but a factor never gets closer to 0 than 0.01.
import type { Point } from '../../../document/model';
import { isCorner, type HandleName } from './selectionFrame';

export const MIN_FACTOR = 0.01;

/** A factor with its magnitude kept at least 0.01 (sign kept) and non-finite values as 1. */
export function limitFactor(f: number): number {
  if (!Number.isFinite(f)) return 1;
  if (Math.abs(f) >= MIN_FACTOR) return f;
  return f < 0 ? -MIN_FACTOR : MIN_FACTOR;
}

/**
 * The factors (sx, sy) about `anchor` when `handle`, which sat at `handlePos`,
 * is dragged to `pointer` (already corrected by the press offset between
 * pointer and handle).
 */
export function scaleFactors(handle: HandleName, anchor: Point, handlePos: Point, pointer: Point, free: boolean): { sx: number; sy: number } {
  const hx = handlePos.x - anchor.x,
    hy = handlePos.y - anchor.y;
  if (isCorner(handle) && !free) {
    const len2 = hx * hx + hy * hy;
    const f = limitFactor(((pointer.x - anchor.x) * hx + (pointer.y - anchor.y) * hy) / len2);
    return { sx: f, sy: f };
  }
  const changesX = handle.includes('e') || handle.includes('w');
  const changesY = handle.includes('n') || handle.includes('s');
  return {
    sx: changesX ? limitFactor((pointer.x - anchor.x) / hx) : 1,
    sy: changesY ? limitFactor((pointer.y - anchor.y) / hy) : 1,
  };
}
