import type { ToolState } from '../../toolTypes';
import type { KnifeContext } from '../knifeContext';

/** After one click: the line follows the pointer; the next click cuts straight. */
export const SecondClick: ToolState<KnifeContext> = {
  id: 'secondClick',
  onPointerMove: (c, e) => c.rubber(e),
  onPointerDown(c, e) {
    c.cut(e);
    return 'idle';
  },
  onCancel: (c) => (c.end(), 'idle'),
};
