import type { ToolState } from '../../toolTypes';
import type { EyedropperContext } from '../eyedropperContext';

export const Idle: ToolState<EyedropperContext> = {
  id: 'idle',
  onPointerDown(c, e) {
    if (e.button === 0) c.pick(e);
  },
};
