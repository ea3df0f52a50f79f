// The pen: Bézier paths point by point.
import type { ToolDefinition } from '../toolTypes';
import { PenContext } from './penContext';
import { Idle } from './states/Idle';
import { Placing } from './states/Placing';

export const penTool: ToolDefinition<PenContext> = { id: 'pen', initial: 'idle', states: [Idle, Placing] };

export { PenContext };
