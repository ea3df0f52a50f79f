import type { ToolState } from '../../toolTypes';
import type { DrawContext } from '../drawContext';

export const Idle: ToolState<DrawContext> = {
  id: 'idle',
  onPointerDown(c, e) {
    if (e.button !== 0) return;
    c.begin(e);
    return 'drawing';
  },
};
