// The freehand tool: one stroke per press.
import type { ToolDefinition } from '../toolTypes';
import { FreehandContext } from './freehandContext';
import { Drawing } from './states/Drawing';
import { Idle } from './states/Idle';

export const freehandTool: ToolDefinition<FreehandContext> = { id: 'freehand', initial: 'idle', states: [Idle, Drawing] };

export { FreehandContext };
