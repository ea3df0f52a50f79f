import { dragState } from '../../dragState';
import type { MeasureContext } from '../measureContext';

export const Measuring = dragState<MeasureContext>('measuring', { move: (c, e) => c.update(e), release: (c, e) => c.release(e), cancel: (c) => c.clear() });
