import type { ToolState } from '../../toolTypes';
import type { KnifeContext } from '../knifeContext';

/** Pressed, not yet dragged: a drag starts a stroke, a release waits for the second click of a straight cut. */
export const Pressed: ToolState<KnifeContext> = {
  id: 'pressed',
  onPointerMove(c, e) {
    if (!c.pastDrag(e)) return;
    c.extend(e);
    return 'stroking';
  },
  onPointerUp: () => 'secondClick',
  onCancel: (c) => (c.end(), 'idle'),
};
