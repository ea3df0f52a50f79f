import type { ToolState } from '../../toolTypes';
import type { SelectContext } from '../selectContext';

export const Moving: ToolState<SelectContext> = {
  id: 'moving',
  onPointerMove: (c, e) => c.updateMove(e),
  onPointerUp(c, e) {
    c.updateMove(e);
    c.commitMove();
    return 'idle';
  },
  onCancel: (c) => (c.cancel(), 'idle'),
};
