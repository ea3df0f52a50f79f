// Whether the shape panel floats over the canvas, and where: both kept in
// browser storage, so the panel comes back where the user left it. The
// floating panel itself keeps its position in the view state like every
// floating panel; this module mirrors it into storage.
//
//   setShapePanelFloating(true);        // floats at the stored position
//   $shapePanelFloating                  // true while it floats
import { get, writable } from 'svelte/store';
import type { Point } from '../../document/model';
import { readStored, writeStored } from '../../platform/storage';
import { viewState } from '../view/viewState';

export const SHAPE_PANEL_FLOAT_KEY = 'loomquill.shapePanelFloat';
export const SHAPE_PANEL_POS_KEY = 'loomquill.shapePanelPos';
export const SHAPE_PANEL_ID = 'shape';

/** The stored position, or null when it is missing or no point. */
export function storedShapePanelPos(text: string | null): Point | null {
  try {
    const v = JSON.parse(text ?? 'null') as unknown;
    const p = v as Point | null;
    return p && typeof p === 'object' && Number.isFinite(p.x) && Number.isFinite(p.y) ? { x: p.x, y: p.y } : null;
  } catch {
    return null;
  }
}

const floating = writable(readStored(SHAPE_PANEL_FLOAT_KEY) === '1');
export const shapePanelFloating = { subscribe: floating.subscribe };

export function setShapePanelFloating(on: boolean): void {
  writeStored(SHAPE_PANEL_FLOAT_KEY, on ? '1' : '0');
  floating.set(on);
  viewState.setPanelFloating(SHAPE_PANEL_ID, on, on ? (storedShapePanelPos(readStored(SHAPE_PANEL_POS_KEY)) ?? undefined) : undefined);
}

/** Places a panel that floated in the last session and keeps its moves in storage; returns the stop function. */
export function keepShapePanelPlace(): () => void {
  if (get(floating)) setShapePanelFloating(true);
  let last = get(viewState).floatingPanels[SHAPE_PANEL_ID];
  return viewState.subscribe((v) => {
    const at = v.floatingPanels[SHAPE_PANEL_ID];
    if (at && at !== last) writeStored(SHAPE_PANEL_POS_KEY, JSON.stringify({ x: at.x, y: at.y }));
    last = at;
  });
}
