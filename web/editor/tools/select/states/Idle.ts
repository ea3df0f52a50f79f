import type { ToolState } from '../../toolTypes';
import type { SelectContext } from '../selectContext';

export const Idle: ToolState<SelectContext> = {
  id: 'idle',
  onPointerDown: (c, e) => (e.button === 0 ? c.pressAt(e) : undefined),
  onKeyDown: (c, k) => c.nudge(k),
};
