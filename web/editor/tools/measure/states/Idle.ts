import type { ToolState } from '../../toolTypes';
import type { MeasureContext } from '../measureContext';

export const Idle: ToolState<MeasureContext> = {
  id: 'idle',
  onPointerDown(c, e) {
    if (e.button !== 0) return;
    c.begin(e);
    return 'measuring';
  },
  onCancel: (c) => (c.clear(), 'idle'),
};
