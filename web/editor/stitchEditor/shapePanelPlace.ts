// Where the stitch-file editor's shape-parameter panel sits: in the block
// panel, or floating at a position the user dragged it to. Both are kept in
// browser storage; a stored value that is not what this module wrote reads
// as the default (docked, at 80, 80).
import { readStored, writeStored } from '../../platform/storage';

export const FLOAT_KEY = 'loomquill.shapePanelFloat';
export const POS_KEY = 'loomquill.shapePanelPos';
const DEFAULT_POS = { x: 80, y: 80 };

export function storedFloating(): boolean {
  return readStored(FLOAT_KEY) === '1';
}

export function storeFloating(on: boolean): void {
  writeStored(FLOAT_KEY, on ? '1' : '0');
}

export function storedPosition(): { x: number; y: number } {
  try {
    const v = JSON.parse(readStored(POS_KEY) ?? 'null') as unknown;
    if (v && typeof v === 'object' && Number.isFinite((v as { x: unknown }).x) && Number.isFinite((v as { y: unknown }).y)) {
      return { x: (v as { x: number }).x, y: (v as { y: number }).y };
    }
  } catch {
    // Damaged text places the panel where it starts by default.
  }
  return DEFAULT_POS;
}

export function storePosition(p: { x: number; y: number }): void {
  writeStored(POS_KEY, JSON.stringify({ x: Math.round(p.x), y: Math.round(p.y) }));
}

/** A position that keeps a panel of this size 8 px inside the window. */
export function keptOnScreen(p: { x: number; y: number }, size: { w: number; h: number }, view: { w: number; h: number }): { x: number; y: number } {
  const clamp = (v: number, max: number) => Math.min(Math.max(8, max - 8), Math.max(8, v));
  return { x: clamp(p.x, view.w - size.w), y: clamp(p.y, view.h - size.h) };
}
