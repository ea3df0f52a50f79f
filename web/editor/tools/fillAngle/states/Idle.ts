import type { ToolState } from '../../toolTypes';
import type { FillAngleContext } from '../fillAngleContext';

export const Idle: ToolState<FillAngleContext> = {
  id: 'idle',
  onPointerDown: (c, e) => (e.button === 0 ? c.pressAt(e) : undefined),
};
