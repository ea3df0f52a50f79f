import type { ToolState } from '../../toolTypes';
import type { FreehandContext } from '../freehandContext';

export const Drawing: ToolState<FreehandContext> = {
  id: 'drawing',
  onPointerMove(c, e) {
    c.add(e.trail ?? [{ mm: e.mm, pressure: e.pressure }]);
    c.show(e);
  },
  onPointerUp(c, e) {
    c.add(e.trail ?? [{ mm: e.mm, pressure: e.pressure }]);
    c.finish(e);
    return 'idle';
  },
  onCancel: (c) => (c.end(), 'idle'),
};
