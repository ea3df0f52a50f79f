import { dragState } from '../../dragState';
import type { NodeContext } from '../nodeContext';

export const Banding = dragState<NodeContext>('banding', {
  move: (c, e) => c.updateBand(e),
  release: (c, e) => (c.updateBand(e), c.commitBand(e)),
  cancel: (c) => c.cancel(),
});
