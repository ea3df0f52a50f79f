// The glyph browser's grid: which rows a scroll position draws (those in
// view and two more on each side, so a short scroll or a key press finds
// its tile drawn) and where a key moves the focus.
//
//   const { first, last } = drawnRows(scrollTop, viewHeight, rowHeight, rows);
//   const next = focusAfterKey(event, focused, count, columns);   // null: not the grid's key

import { isTabKey } from '../editor/controls/dialogStack';

export const EXTRA_ROWS = 2;

/** The rows drawn, first inclusive, last exclusive. */
export function drawnRows(scrollTop: number, viewHeight: number, rowHeight: number, rows: number): { first: number; last: number } {
  const first = Math.max(0, Math.floor(scrollTop / rowHeight) - EXTRA_ROWS);
  const last = Math.min(rows, Math.ceil((scrollTop + Math.max(viewHeight, rowHeight)) / rowHeight) + EXTRA_ROWS);
  return { first, last };
}

/**
 * The tile a key moves the focus to: arrows by one tile or row, Home and
 * End to the ends, Tab and Shift+Tab to the next and previous tile; null
 * when the key is not the grid's, or Tab would pass an end (the focus
 * leaves the grid as usual).
 */
export function focusAfterKey(event: Pick<KeyboardEvent, 'key' | 'code' | 'shiftKey'>, focused: number, count: number, columns: number): number | null {
  if (count === 0) return null;
  const clamp = (i: number) => Math.min(Math.max(0, i), count - 1);
  switch (isTabKey(event) ? 'Tab' : event.key) {
    case 'ArrowLeft':
      return clamp(focused - 1);
    case 'ArrowRight':
      return clamp(focused + 1);
    case 'ArrowUp':
      return clamp(focused - columns);
    case 'ArrowDown':
      return clamp(focused + columns);
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    case 'Tab': {
      const next = focused + (event.shiftKey ? -1 : 1);
      return next < 0 || next >= count ? null : next;
    }
    default:
      return null;
  }
}
