import type { ToolState } from '../../toolTypes';
import type { MeasureContext } from '../measureContext';

export const Measuring: ToolState<MeasureContext> = {
  id: 'measuring',
  onPointerMove: (c, e) => c.update(e),
  onPointerUp(c, e) {
    c.release(e);
    return 'idle';
  },
  onCancel: (c) => (c.clear(), 'idle'),
};
