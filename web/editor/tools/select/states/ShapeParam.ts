import { draggingState } from './dragging';

export const ShapeParam = draggingState('shapeParam', (c, e) => c.updateGrip(e), (c) => c.commitGrip());
