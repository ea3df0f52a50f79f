import type { ToolPointer, ToolState } from '../../toolTypes';
import type { SelectContext } from '../selectContext';

/** A drag that previews on every move and commits once on release. */
export function draggingState(id: string, update: (c: SelectContext, e: ToolPointer) => void, commit: (c: SelectContext) => void): ToolState<SelectContext> {
  return {
    id,
    onPointerMove: update,
    onPointerUp(c, e) {
      update(c, e);
      commit(c);
      return 'idle';
    },
    onCancel: (c) => (c.cancel(), 'idle'),
  };
}
