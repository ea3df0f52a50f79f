// The tool rail's buttons and when each is enabled, and where the shape
// flyout opens. Pure rules over the selection, so the rail stays thin.
//
//   railButtons({ selected: 2, grouped: false, openPathSelected: true })

import { TOOL_REGISTRY } from '../../editor/tools/registry';

/** The key text of a tool's tooltip, from the tool registry ("9 / K"); the shape button shows the rectangle's key. */
export function toolKeyText(id: string): string {
  const keys = TOOL_REGISTRY.find((t) => t.id === (id === 'shape' ? 'rect' : id))?.keys ?? [];
  return keys.map((k) => k.toUpperCase()).join(' / ');
}

/** The rail's tool buttons, in rail order. */
export const RAIL_TOOLS = ['select', 'node', 'pen', 'freehand', 'line', 'shape', 'pan', 'knife', 'measure'] as const;

/** The tools the shape button stands for: it shows as pressed for each. */
export const SHAPE_TOOLS = new Set(['shape', 'rect', 'ellipse']);

export const SHAPES = [
  'rect',
  'roundRect',
  'ellipse',
  'diamond',
  'triangle',
  'trapezoid',
  'polygon',
  'pie',
  'star',
  'donut',
  'moon',
  'heart',
  'cross',
  'arrow',
  'drop',
  'cloud',
  'bubble',
  'flower',
] as const;

export interface RailSelection {
  readonly selected: number;
  /** Exactly one object is selected and it belongs to a group of several. */
  readonly singleInGroup: boolean;
  readonly openPathSelected: boolean;
}

export type ActionId = 'applique' | 'mirrorH' | 'mirrorV' | 'bool-difference' | 'bool-union' | 'bool-intersect' | 'bool-exclude' | 'knockout';

export interface RailAction {
  readonly id: ActionId;
  readonly enabled: boolean;
  /** A tooltip that says why the button is disabled, where one applies. */
  readonly reason?: string;
}

export function railActions(s: RailSelection): RailAction[] {
  const two = s.selected >= 2;
  return [
    { id: 'applique', enabled: s.selected >= 1 },
    { id: 'mirrorH', enabled: s.selected >= 1 },
    { id: 'mirrorV', enabled: s.selected >= 1 },
    { id: 'bool-difference', enabled: two },
    two && s.openPathSelected ? { id: 'bool-union', enabled: false, reason: 'objlist.unionOpen' } : { id: 'bool-union', enabled: two },
    { id: 'bool-intersect', enabled: two },
    { id: 'bool-exclude', enabled: two },
    { id: 'knockout', enabled: two || s.singleInGroup },
  ];
}

/**
 * The design axis a rail mirror flips, so the object flips as seen on screen:
 * an odd number of quarter turns of the view swaps the screen's axes.
 */
export function mirrorAxis(action: 'mirrorH' | 'mirrorV', quarterTurns: number): 'horizontal' | 'vertical' {
  const turned = Math.abs(quarterTurns) % 2 === 1;
  return (action === 'mirrorH') !== turned ? 'horizontal' : 'vertical';
}

/** The flyout's top: at the button's top, kept between 8 pixels and the window height less 340. */
export const flyoutTop = (buttonTop: number, windowHeight: number) => Math.max(8, Math.min(buttonTop, windowHeight - 340));
