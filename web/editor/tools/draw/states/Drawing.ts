import type { ToolState } from '../../toolTypes';
import type { DrawContext } from '../drawContext';

export const Drawing: ToolState<DrawContext> = {
  id: 'drawing',
  onPointerMove: (c, e) => c.preview(e),
  onPointerUp(c, e) {
    c.commit(e);
    return 'idle';
  },
  onCancel: (c) => (c.end(), 'idle'),
};
