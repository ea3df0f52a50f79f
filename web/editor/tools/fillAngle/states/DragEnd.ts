import { dragState } from '../../dragState';
import type { FillAngleContext } from '../fillAngleContext';

/** An existing line's end point follows the pointer; the release writes it. */
export const DragEnd = dragState<FillAngleContext>('dragEnd', { move: (c, e) => c.dragTo(e), release: (c, e) => c.commitDrag(e), cancel: (c) => c.end() });
