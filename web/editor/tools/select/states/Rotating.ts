import { dragState } from '../../dragState';
import type { SelectContext } from '../selectContext';

export const Rotating = dragState<SelectContext>('rotating', {
  move: (c, e) => c.updateRotate(e),
  release: (c, e) => (c.updateRotate(e), c.commitRotate()),
  cancel: (c) => c.cancel(),
});
