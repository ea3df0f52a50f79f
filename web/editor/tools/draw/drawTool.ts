// The line, rectangle, ellipse and shape tools: press, drag, release.
import type { ToolDefinition } from '../toolTypes';
import { DrawContext, type DrawKind } from './drawContext';
import { Drawing } from './states/Drawing';
import { Idle } from './states/Idle';

export const drawTool = (kind: DrawKind): ToolDefinition<DrawContext> => ({ id: kind, initial: 'idle', states: [Idle, Drawing] });

export { DrawContext, type DrawKind };
