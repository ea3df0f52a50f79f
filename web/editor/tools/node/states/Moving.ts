import { draggingState } from './dragging';

export const Moving = draggingState('moving', (c, e) => c.updateMove(e), (c) => c.commitMove());
