import type { ToolState } from '../../toolTypes';
import type { SelectContext } from '../selectContext';

/** Pressed on an object or inside the selection box: a move starts after 5 px. */
export const Pointing: ToolState<SelectContext> = {
  id: 'pointing',
  onPointerMove(c, e) {
    if (!c.pastMoveThreshold(e)) return;
    c.beginMove();
    c.updateMove(e);
    return 'moving';
  },
  onPointerUp(c) {
    c.click();
    return 'idle';
  },
  onCancel: (c) => (c.cancel(), 'idle'),
};
