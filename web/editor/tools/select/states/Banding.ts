import type { ToolState } from '../../toolTypes';
import type { SelectContext } from '../selectContext';

export const Banding: ToolState<SelectContext> = {
  id: 'banding',
  onPointerMove: (c, e) => c.updateBand(e),
  onPointerUp(c, e) {
    c.commitBand(e);
    return 'idle';
  },
  onCancel: (c) => (c.cancel(), 'idle'),
};
