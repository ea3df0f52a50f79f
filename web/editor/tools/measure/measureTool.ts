// The measure tool: distance, angle and stitch counts of a drag.
import type { ToolDefinition } from '../toolTypes';
import { MeasureContext } from './measureContext';
import { Idle } from './states/Idle';
import { Measuring } from './states/Measuring';

export const measureTool: ToolDefinition<MeasureContext> = { id: 'measure', initial: 'idle', states: [Idle, Measuring] };

export { MeasureContext };
