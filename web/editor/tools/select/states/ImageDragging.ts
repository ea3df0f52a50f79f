import { dragState } from '../../dragState';
import type { SelectContext } from '../selectContext';

export const ImageDragging = dragState<SelectContext>('imageDragging', {
  move: (c, e) => c.image.update(e),
  release: (c, e) => (c.image.active && c.image.update(e), c.image.commit()),
  cancel: (c) => c.image.cancel(),
});
