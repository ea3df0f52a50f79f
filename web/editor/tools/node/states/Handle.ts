import { dragState } from '../../dragState';
import type { NodeContext } from '../nodeContext';

export const Handle = dragState<NodeContext>('handle', {
  move: (c, e) => c.updateHandle(e),
  release: (c, e) => (c.updateHandle(e), c.commitHandle()),
  cancel: (c) => c.cancel(),
});
