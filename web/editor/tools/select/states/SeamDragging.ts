import { dragState } from '../../dragState';
import type { SelectContext } from '../selectContext';

/** A seam of the multi-hoop grid is dragged. */
export const SeamDragging = dragState<SelectContext>('seamDragging', {
  move: (c, e) => c.seam.update(e),
  release: (c, e) => (c.seam.update(e), c.seam.commit()),
  cancel: (c) => c.seam.cancel(),
});
