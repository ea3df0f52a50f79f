import { dragState } from '../../dragState';
import type { DrawContext } from '../drawContext';

export const Drawing = dragState<DrawContext>('drawing', { move: (c, e) => c.preview(e), release: (c, e) => c.commit(e), cancel: (c) => c.end() });
