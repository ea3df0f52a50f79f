// Bringing objects into sight on the canvas: the view is fitted to them (the
// canvas frame's size, the view's quarter turns), as the object list's
// "locate" does and as a failure line's "select object" asks.
import { get } from 'svelte/store';
import type { DesignObject, Hoop } from '../../document/model';
import { applyFitAction, fitSelection } from '../view/fitRules';
import { viewState } from '../view/viewState';

/** Fits the canvas view to the objects; nothing when no canvas is shown or none of them can be fitted. */
export function locateObjects(objects: readonly DesignObject[], hoop: Hoop): void {
  const r = document.querySelector('.lq-canvas-frame')?.getBoundingClientRect();
  if (!r) return;
  applyFitAction(viewState, fitSelection(objects, hoop, { w: r.width, h: r.height }, get(viewState).rotationQuarters));
}
