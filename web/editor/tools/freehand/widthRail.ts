// The freehand width control's rail: a vertical slider of 1..8 mm in 0.1 mm
// steps, 8 mm at the top, whose ends sit 12 px inside the rail.
export const RAIL_INSET_PX = 12;
export const MIN_WIDTH_MM = 1;
export const MAX_WIDTH_MM = 8;

/** The width at a pointer's height on a rail of `heightPx` (y from the rail's top). */
export function widthAtRail(y: number, heightPx: number): number {
  const span = Math.max(1, heightPx - 2 * RAIL_INSET_PX);
  const f = Math.min(1, Math.max(0, (y - RAIL_INSET_PX) / span));
  return Math.round((MAX_WIDTH_MM - f * (MAX_WIDTH_MM - MIN_WIDTH_MM)) * 10) / 10;
}

/** The height on the rail where a width sits. */
export function railAtWidth(widthMm: number, heightPx: number): number {
  const span = Math.max(1, heightPx - 2 * RAIL_INSET_PX);
  const w = Math.min(MAX_WIDTH_MM, Math.max(MIN_WIDTH_MM, widthMm));
  return RAIL_INSET_PX + ((MAX_WIDTH_MM - w) / (MAX_WIDTH_MM - MIN_WIDTH_MM)) * span;
}

/** The width of a freehand satin stroke: the chosen width, else the satin default, in 1..8 mm at 0.1 steps. */
export const freehandSatinWidth = (chosenMm: number | null, satinDefaultMm: number): number =>
  Math.round(Math.min(MAX_WIDTH_MM, Math.max(MIN_WIDTH_MM, chosenMm ?? satinDefaultMm)) * 10) / 10;
