import type { ToolState } from '../../toolTypes';
import type { PenContext } from '../penContext';

/** An anchor just placed, the button still down: dragging pulls its handles out. */
export const Placing: ToolState<PenContext> = {
  id: 'placing',
  onPointerMove: (c, e) => c.dragTo(e),
  onPointerUp(c, e) {
    c.dragTo(e);
    c.release();
    return 'idle';
  },
  onCancel: (c) => (c.drop(), 'idle'),
};
