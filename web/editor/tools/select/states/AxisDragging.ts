import { dragState } from '../../dragState';
import type { SelectContext } from '../selectContext';

export const AxisDragging = dragState<SelectContext>('axisDragging', {
  move: (c, e) => c.axis.update(e),
  release: (c, e) => (c.axis.active && c.axis.update(e), c.axis.commit()),
  cancel: (c) => c.axis.cancel(),
});
