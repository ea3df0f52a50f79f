import type { ToolState } from '../../toolTypes';
import type { NodeContext } from '../nodeContext';

/** Pressed on an anchor: the selected anchors move after 5 px. */
export const Pointing: ToolState<NodeContext> = {
  id: 'pointing',
  onPointerMove(c, e) {
    if (!c.pastMoveThreshold(e)) return;
    c.beginMove();
    c.updateMove(e);
    return 'moving';
  },
  onPointerUp: () => 'idle',
  onCancel: (c) => (c.cancel(), 'idle'),
};
