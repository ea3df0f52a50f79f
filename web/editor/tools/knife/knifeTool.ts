// The knife: cut one object along a stroke, a held-straight line or two clicks.
import type { ToolDefinition } from '../toolTypes';
import { KnifeContext } from './knifeContext';
import { Idle } from './states/Idle';
import { Pressed } from './states/Pressed';
import { SecondClick } from './states/SecondClick';
import { Stroking } from './states/Stroking';

export const knifeTool: ToolDefinition<KnifeContext> = { id: 'knife', initial: 'idle', states: [Idle, Pressed, Stroking, SecondClick] };

export { KnifeContext };
