import { dragState } from '../../dragState';
import type { KnifeContext } from '../knifeContext';

export const Stroking = dragState<KnifeContext>('stroking', { move: (c, e) => c.extend(e), release: (c, e) => c.cut(e), cancel: (c) => c.end() });
