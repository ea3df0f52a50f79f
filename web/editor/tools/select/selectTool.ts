// The select tool: click and band selection, moving (Alt copies), scaling by
// the frame's handles and rotating by its rotation handle, arrow-key nudges,
// dragging a symmetry axis's centre and angle handles, and moving, scaling
// and turning the background image, and sliding or stretching the openings
// of an in-the-hoop object, moving hand-placed multi-hoop frames and
// dragging the seams of the multi-hoop grid.
import type { ToolDefinition } from '../toolTypes';
import { SelectContext } from './selectContext';
import { AxisDragging } from './states/AxisDragging';
import { Banding } from './states/Banding';
import { Idle } from './states/Idle';
import { ImageDragging } from './states/ImageDragging';
import { IthDragging } from './states/IthDragging';
import { HoopMoving } from './states/HoopMoving';
import { SeamDragging } from './states/SeamDragging';
import { Moving } from './states/Moving';
import { Pointing } from './states/Pointing';
import { Rotating } from './states/Rotating';
import { Scaling } from './states/Scaling';
import { ShapeParam } from './states/ShapeParam';

export const selectTool: ToolDefinition<SelectContext> = {
  id: 'select',
  initial: 'idle',
  states: [Idle, Pointing, Moving, Banding, Scaling, Rotating, ShapeParam, AxisDragging, ImageDragging, IthDragging, HoopMoving, SeamDragging],
};

export { SelectContext };
