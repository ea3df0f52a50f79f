// The running tool for an active tool id: a fresh state machine over the
// editor host. Tools without a canvas gesture (pan is the canvas's own, text
// opens its dialog) have none.
import { drawTool } from './draw/drawTool';
import type { EditorHost } from './host';
import { DrawContext } from './draw/drawContext';
import { FillAngleContext, fillAngleTool } from './fillAngle/fillAngleTool';
import { FreehandContext, freehandTool } from './freehand/freehandTool';
import { EyedropperContext, eyedropperTool } from './eyedropper/eyedropperTool';
import { KnifeContext, knifeTool } from './knife/knifeTool';
import { MeasureContext, measureTool } from './measure/measureTool';
import { NodeContext, nodeTool } from './node/nodeTool';
import { PenContext, penTool } from './pen/penTool';
import { SelectContext, selectTool } from './select/selectTool';
import { ToolMachine } from './toolTypes';

// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type AnyMachine = ToolMachine<any>;

const FACTORIES: Record<string, (host: EditorHost) => AnyMachine> = {
  select: (host) => new ToolMachine(selectTool, new SelectContext(host)),
  line: (host) => new ToolMachine(drawTool('line'), new DrawContext(host, 'line')),
  rect: (host) => new ToolMachine(drawTool('rect'), new DrawContext(host, 'rect')),
  ellipse: (host) => new ToolMachine(drawTool('ellipse'), new DrawContext(host, 'ellipse')),
  shape: (host) => new ToolMachine(drawTool('shape'), new DrawContext(host, 'shape')),
  pen: (host) => new ToolMachine(penTool, new PenContext(host)),
  freehand: (host) => new ToolMachine(freehandTool, new FreehandContext(host)),
  knife: (host) => new ToolMachine(knifeTool, new KnifeContext(host)),
  node: (host) => new ToolMachine(nodeTool, new NodeContext(host)),
  measure: (host) => new ToolMachine(measureTool, new MeasureContext(host)),
  eyedropper: (host) => new ToolMachine(eyedropperTool, new EyedropperContext(host)),
  fillAngle: (host) => new ToolMachine(fillAngleTool, new FillAngleContext(host)),
};

export function toolMachine(id: string, host: EditorHost): AnyMachine | null {
  return FACTORIES[id]?.(host) ?? null;
}

export const hasCanvasTool = (id: string) => id in FACTORIES;
