import { dragState } from '../../dragState';
import type { SelectContext } from '../selectContext';

export const HoopMoving = dragState<SelectContext>('hoopMoving', {
  move: (c, e) => c.hoop.update(e),
  release: (c, e) => (c.hoop.active && c.hoop.update(e), c.hoop.commit()),
  cancel: (c) => c.hoop.cancel(),
});
