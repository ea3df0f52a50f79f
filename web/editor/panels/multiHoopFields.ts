// The multi-hoop panel's rules that need no frame planning: the overlap
// fields, whether the design fits one hooping, and the turn of a manual frame.
import type { Bounds } from '../../document/paths/paths';
import type { ManualHoop } from '../../document/model';

/** The stitch overlap as the field allows it: 0 .. the hoop overlap. */
export const clampStitchOverlap = (stitchMm: number, hoopMm: number) => Math.min(hoopMm, Math.max(0, stitchMm));

/** Whether the design's objects fit the project hoop in one hooping, so that no frames are needed. */
export function fitsOneHooping(bounds: Bounds | null, hoop: { widthMm: number; heightMm: number }): boolean {
  if (!bounds) return true;
  return bounds.maxX - bounds.minX <= hoop.widthMm + 1e-6 && bounds.maxY - bounds.minY <= hoop.heightMm + 1e-6;
}

/** A frame turned a quarter about its centre: width and height swapped, `rot` toggled. */
export function turnedFrame(f: ManualHoop): ManualHoop {
  const cx = f.x + f.w / 2;
  const cy = f.y + f.h / 2;
  const { rot: _rot, ...rest } = f;
  return { ...rest, x: cx - f.h / 2, y: cy - f.w / 2, w: f.h, h: f.w, ...(f.rot === 90 ? {} : { rot: 90 as const }) };
}
