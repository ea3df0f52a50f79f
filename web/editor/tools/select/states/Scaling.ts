import type { ToolState } from '../../toolTypes';
import type { SelectContext } from '../selectContext';

export const Scaling: ToolState<SelectContext> = {
  id: 'scaling',
  onPointerMove: (c, e) => c.updateScale(e),
  onPointerUp(c, e) {
    c.updateScale(e);
    c.commitScale();
    return 'idle';
  },
  onCancel: (c) => (c.cancel(), 'idle'),
};
