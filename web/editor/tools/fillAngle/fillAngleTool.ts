// The fill-angle tool: direction lines drawn into one fill.
import type { ToolDefinition } from '../toolTypes';
import { FillAngleContext } from './fillAngleContext';
import { DragEnd } from './states/DragEnd';
import { Drawing } from './states/Drawing';
import { Idle } from './states/Idle';
import { SecondClick } from './states/SecondClick';

export const fillAngleTool: ToolDefinition<FillAngleContext> = { id: 'fillAngle', initial: 'idle', states: [Idle, Drawing, SecondClick, DragEnd] };

export { FillAngleContext };
