// The eyedropper: take an object's colour.
import type { ToolDefinition } from '../toolTypes';
import { EyedropperContext } from './eyedropperContext';
import { Idle } from './states/Idle';

export const eyedropperTool: ToolDefinition<EyedropperContext> = { id: 'eyedropper', initial: 'idle', states: [Idle] };

export { EyedropperContext };
export { colorPickPending, requestColorPick } from './eyedropperContext';
