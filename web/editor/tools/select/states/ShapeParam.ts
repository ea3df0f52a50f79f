import { dragState } from '../../dragState';
import type { SelectContext } from '../selectContext';

export const ShapeParam = dragState<SelectContext>('shapeParam', {
  move: (c, e) => c.updateGrip(e),
  release: (c) => c.commitGrip(),
  cancel: (c) => c.cancel(),
});
