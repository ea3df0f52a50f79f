import type { ToolState } from '../../toolTypes';
import type { FillAngleContext } from '../fillAngleContext';

/** Pressed: a drag past 4 px draws the line; a release without one waits for the second click. */
export const Drawing: ToolState<FillAngleContext> = {
  id: 'drawing',
  onPointerMove(c, e) {
    if (c.pastDrag(e)) c.preview(c.start!, e.mm);
  },
  onPointerUp(c, e) {
    if (!c.pastDrag(e)) {
      c.rememberFirst();
      return 'secondClick';
    }
    c.add(e.mm);
    return 'idle';
  },
  onCancel: (c) => (c.end(), 'idle'),
};
