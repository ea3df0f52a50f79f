import { dragState } from '../../dragState';
import type { SelectContext } from '../selectContext';

export const IthDragging = dragState<SelectContext>('ithDragging', {
  move: (c, e) => c.ith.update(e),
  release: (c, e) => (c.ith.active && c.ith.update(e), c.ith.commit()),
  cancel: (c) => c.ith.cancel(),
});
