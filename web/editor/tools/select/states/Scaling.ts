import { dragState } from '../../dragState';
import type { SelectContext } from '../selectContext';

export const Scaling = dragState<SelectContext>('scaling', {
  move: (c, e) => c.updateScale(e),
  release: (c, e) => (c.updateScale(e), c.commitScale()),
  cancel: (c) => c.cancel(),
});
