import type { ToolState } from '../../toolTypes';
import type { PenContext } from '../penContext';

/** No anchor pressed: the pointer draws the rubber band; a press places or closes. */
export const Idle: ToolState<PenContext> = {
  id: 'idle',
  onPointerDown: (c, e) => (e.button !== 0 ? undefined : c.pressAt(e) ? 'idle' : 'placing'),
  onPointerMove: (c, e) => c.hover(e),
  onKeyDown(c, k) {
    if (k.key === 'Enter') return c.finish(false);
    return false;
  },
  onCancel: (c) => (c.drop(), 'idle'),
};
