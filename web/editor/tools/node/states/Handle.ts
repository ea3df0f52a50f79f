import { draggingState } from './dragging';

export const Handle = draggingState('handle', (c, e) => c.updateHandle(e), (c) => c.commitHandle());
