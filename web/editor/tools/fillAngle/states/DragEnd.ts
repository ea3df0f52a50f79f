import type { ToolState } from '../../toolTypes';
import type { FillAngleContext } from '../fillAngleContext';

/** An existing line's end point follows the pointer; the release writes it. */
export const DragEnd: ToolState<FillAngleContext> = {
  id: 'dragEnd',
  onPointerMove: (c, e) => c.dragTo(e),
  onPointerUp(c, e) {
    c.commitDrag(e);
    return 'idle';
  },
  onCancel: (c) => (c.end(), 'idle'),
};
