import { draggingState } from './dragging';

export const Scaling = draggingState('scaling', (c, e) => c.updateScale(e), (c) => c.commitScale());
