import type { ToolState } from '../../toolTypes';
import type { KnifeContext } from '../knifeContext';

export const Stroking: ToolState<KnifeContext> = {
  id: 'stroking',
  onPointerMove: (c, e) => c.extend(e),
  onPointerUp(c, e) {
    c.cut(e);
    return 'idle';
  },
  onCancel: (c) => (c.end(), 'idle'),
};
