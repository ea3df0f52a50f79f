// The tab's symmetry drawing mode: "off", "copies" (new drawings get mirrored
// copies) or "joined" (new drawings stay in one sector and merge with their
// mirror images). Switching keeps the axis; it remembers the last mode that
// was on for the mode button, and on entering joined mode it keeps the
// previous sector (and its lock) only when that still belongs to the same
// axis with the same count.
import type { SymmetryAxis } from '../../document/model';
import type { SymmetryView } from '../view/viewState';
import { rotateQuarter, type Point } from '../view/viewport';

export type DrawingMode = 'off' | 'copies' | 'joined';

export const drawingModeOf = (v: SymmetryView | undefined): DrawingMode => (!v?.enabled ? 'off' : v.joined ? 'joined' : 'copies');

/** The active sector of a joined view, or null. */
export function activeSector(v: SymmetryView | undefined, axis: Pick<SymmetryAxis, 'count'> | undefined): number | null {
  if (!v?.enabled || !v.joined || !axis) return null;
  return isSector(v.sector, axis.count) ? (v.sector as number) : null;
}

const isSector = (s: unknown, count: number): s is number => typeof s === 'number' && Number.isInteger(s) && s >= 0 && s < 2 * count;

export interface SwitchContext {
  /** The sector of the axis that holds a design point (the engine's answer). */
  sectorOf(point: Point): number;
  /** The view's quarter turns: "one right and 0.7 below" is meant as seen on screen. */
  readonly quarterTurns: number;
  /** The switch comes from the axis fields, which keep the axis selected. */
  readonly fromFields?: boolean;
}

/** The view after switching to `mode` on `axis`. */
export function switchDrawingMode(v: SymmetryView | undefined, axis: SymmetryAxis, mode: DrawingMode, ctx: SwitchContext): SymmetryView {
  const base: SymmetryView = v ?? { axisId: null, enabled: false, selected: false };
  const selected = ctx.fromFields ? base.selected : false;
  const was = drawingModeOf(base);
  if (mode === 'off') return { ...base, axisId: axis.id, enabled: false, selected, lastDrawingMode: was === 'off' ? base.lastDrawingMode : was };
  if (mode === 'copies') return { ...base, axisId: axis.id, enabled: true, joined: false, selected, lastDrawingMode: 'copies' };
  const keep = base.axisId === axis.id && base.regionAxisCount === axis.count && isSector(base.sector, axis.count);
  const off = rotateQuarter({ x: 1, y: 0.7 }, ctx.quarterTurns);
  const sector = keep ? (base.sector as number) : ctx.sectorOf({ x: axis.center.x + off.x, y: axis.center.y + off.y });
  return {
    ...base,
    axisId: axis.id,
    enabled: true,
    joined: true,
    selected,
    sector,
    regionLocked: keep ? !!base.regionLocked : false,
    regionAxisCount: axis.count,
    lastDrawingMode: 'joined',
  };
}

const lastOn = (v: SymmetryView | undefined): 'copies' | 'joined' => (v?.lastDrawingMode === 'joined' ? 'joined' : 'copies');

/** The mode button's tap: off and the last mode ("copies" when none) in turn. */
export const tapMode = (v: SymmetryView | undefined): DrawingMode => (drawingModeOf(v) === 'off' ? lastOn(v) : 'off');

/** The mode button's long press: copies and joined in turn; from off, the other of the last mode. */
export function holdMode(v: SymmetryView | undefined): DrawingMode {
  const now = drawingModeOf(v);
  if (now === 'off') return lastOn(v) === 'joined' ? 'copies' : 'joined';
  return now === 'joined' ? 'copies' : 'joined';
}
