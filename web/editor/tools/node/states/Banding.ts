import { draggingState } from './dragging';

export const Banding = draggingState('banding', (c, e) => c.updateBand(e), (c, e) => c.commitBand(e));
