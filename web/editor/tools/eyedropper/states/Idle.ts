import type { ToolState } from '../../toolTypes';
import { cancelColorPick, type EyedropperContext } from '../eyedropperContext';

export const Idle: ToolState<EyedropperContext> = {
  id: 'idle',
  onPointerDown(c, e) {
    if (e.button === 0) c.pick(e);
  },
  // Leaving the eyedropper (Escape, a tool or tab change) abandons a requested pick.
  onCancel() {
    cancelColorPick();
    return 'idle';
  },
};
