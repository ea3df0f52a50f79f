import { dragState } from '../../dragState';
import type { SelectContext } from '../selectContext';

export const Moving = dragState<SelectContext>('moving', {
  move: (c, e) => c.updateMove(e),
  release: (c, e) => (c.updateMove(e), c.commitMove()),
  cancel: (c) => c.cancel(),
});
