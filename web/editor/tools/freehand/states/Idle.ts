import type { ToolState } from '../../toolTypes';
import type { FreehandContext } from '../freehandContext';

export const Idle: ToolState<FreehandContext> = {
  id: 'idle',
  onPointerDown(c, e) {
    if (e.button !== 0) return;
    c.begin(e);
    return 'drawing';
  },
};
