import { dragState } from '../../dragState';
import type { SelectContext } from '../selectContext';

export const Banding = dragState<SelectContext>('banding', { move: (c, e) => c.updateBand(e), release: (c, e) => c.commitBand(e), cancel: (c) => c.cancel() });
