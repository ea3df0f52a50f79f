// The recent colours of the colour picker: at most 8 hex colours, newest
// first, kept in browser storage for every project; a project or stitch
// document that carries its own list shows that one instead.
import { normalizeRecentColors } from '../../document/colors';
import { readStored, writeStored } from '../../platform/storage';

export const RECENT_COLORS_KEY = 'loomquill.recentColors';

function stored(): string[] {
  try {
    return normalizeRecentColors(JSON.parse(readStored(RECENT_COLORS_KEY) ?? '[]'));
  } catch {
    return [];
  }
}

/** The list to show: the document's own when it has one, else the stored one. */
export const recentColors = (own?: readonly string[]) => (own && own.length > 0 ? normalizeRecentColors(own) : stored());

/** Puts `hex` first in the stored list (moving it when present) and answers the new list. */
export function rememberRecentColor(hex: string): string[] {
  const next = normalizeRecentColors([hex, ...stored()]);
  writeStored(RECENT_COLORS_KEY, JSON.stringify(next));
  return next;
}
