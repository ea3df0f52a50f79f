// The node tool: anchors and handles of the selected paths.
import type { ToolDefinition } from '../toolTypes';
import { NodeContext } from './nodeContext';
import { Banding } from './states/Banding';
import { Handle } from './states/Handle';
import { Idle } from './states/Idle';
import { Joined } from './states/Joined';
import { Moving } from './states/Moving';
import { Pointing } from './states/Pointing';

export const nodeTool: ToolDefinition<NodeContext> = { id: 'node', initial: 'idle', states: [Idle, Pointing, Moving, Handle, Banding, Joined] };

export { NodeContext };
