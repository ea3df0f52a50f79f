import type { ToolState } from '../../toolTypes';
import type { KnifeContext } from '../knifeContext';

export const Idle: ToolState<KnifeContext> = {
  id: 'idle',
  onPointerDown(c, e) {
    if (e.button !== 0 || c.knifePathAt(e)) return;
    c.begin(e);
    return 'pressed';
  },
};
