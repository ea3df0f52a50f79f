import { dragState } from '../../dragState';
import type { NodeContext } from '../nodeContext';

/** A drag on a joined-symmetry member's anchor or handle: the link's source follows, committed on release. */
export const Joined = dragState<NodeContext>('joined', {
  move: (c, e) => c.joined.update(e),
  release: (c, e) => (c.joined.update(e), c.joined.finish()),
  cancel: (c) => c.joined.cancel(),
});
