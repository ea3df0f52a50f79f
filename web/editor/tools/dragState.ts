// The state every drag shares: each pointer move updates the gesture's
// preview, the release finishes it (commits or drops it), a cancel drops it;
// both lead back to idle.
import type { Point } from '../../document/model';
import type { Bounds } from '../../document/paths/paths';
import type { ToolPointer, ToolState } from './toolTypes';

export function dragState<C>(id: string, on: { move(c: C, e: ToolPointer): void; release(c: C, e: ToolPointer): void; cancel(c: C): void }): ToolState<C> {
  return {
    id,
    onPointerMove: on.move,
    onPointerUp(c, e) {
      on.release(c, e);
      return 'idle';
    },
    onCancel(c) {
      on.cancel(c);
      return 'idle';
    },
  };
}

/** The rectangle a band from `a` to `b` spans, whichever way it was drawn. */
export const bandBetween = (a: Point, b: Point): Bounds => ({
  minX: Math.min(a.x, b.x),
  minY: Math.min(a.y, b.y),
  maxX: Math.max(a.x, b.x),
  maxY: Math.max(a.y, b.y),
});
