import { dragState } from '../../dragState';
import type { NodeContext } from '../nodeContext';

export const Moving = dragState<NodeContext>('moving', {
  move: (c, e) => c.updateMove(e),
  release: (c, e) => (c.updateMove(e), c.commitMove()),
  cancel: (c) => c.cancel(),
});
