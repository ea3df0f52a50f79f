import { draggingState } from './dragging';

export const Rotating = draggingState('rotating', (c, e) => c.updateRotate(e), (c) => c.commitRotate());
