import type { ToolState } from '../../toolTypes';
import type { SelectContext } from '../selectContext';

export const Rotating: ToolState<SelectContext> = {
  id: 'rotating',
  onPointerMove: (c, e) => c.updateRotate(e),
  onPointerUp(c, e) {
    c.updateRotate(e);
    c.commitRotate();
    return 'idle';
  },
  onCancel: (c) => (c.cancel(), 'idle'),
};
