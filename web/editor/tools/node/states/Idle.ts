import type { ToolState } from '../../toolTypes';
import type { NodeContext } from '../nodeContext';

export const Idle: ToolState<NodeContext> = {
  id: 'idle',
  onPointerDown: (c, e) => (e.button === 0 ? c.pressAt(e) : undefined),
  onKeyDown: (c, k) => c.key(k),
};
