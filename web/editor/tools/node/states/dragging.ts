import type { ToolPointer, ToolState } from '../../toolTypes';
import type { NodeContext } from '../nodeContext';

/** A node drag that previews on every move and commits once on release. */
export function draggingState(id: string, update: (c: NodeContext, e: ToolPointer) => void, commit: (c: NodeContext, e: ToolPointer) => void): ToolState<NodeContext> {
  return {
    id,
    onPointerMove: update,
    onPointerUp(c, e) {
      update(c, e);
      commit(c, e);
      return 'idle';
    },
    onCancel: (c) => (c.cancel(), 'idle'),
  };
}
