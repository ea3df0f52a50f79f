// Full-text search over the manual's flat index.
import type { IndexEntry } from './manualFormat';

export const MIN_QUERY = 2;
export const MAX_RESULTS = 40;
const BEFORE = 60;
const AFTER = 140;

export interface SearchResult {
  readonly entry: IndexEntry;
  readonly score: number;
  /** The snippet around the hit: text before, the hit (marked), text after. */
  readonly before: string;
  readonly hit: string;
  readonly after: string;
}

/**
 * The entries whose title or text holds the trimmed query (case-insensitive),
 * best first: 100 for a hit in the title, 10 more when the text begins with
 * it; ties keep the index order. Null for a query too short to search, so
 * the reader keeps seeing the chapter.
 */
export function searchManual(index: readonly IndexEntry[], query: string): SearchResult[] | null {
  const needle = query.trim().toLowerCase();
  if (needle.length < MIN_QUERY) return null;
  const found: SearchResult[] = [];
  const folded = foldedIndex(index);
  for (const [i, entry] of index.entries()) {
    const inTitle = folded[i]!.title.includes(needle);
    const at = folded[i]!.text.indexOf(needle);
    if (!inTitle && at < 0) continue;
    const score = (inTitle ? 100 : 0) + (at === 0 ? 10 : 0);
    found.push({ entry, score, ...snippet(entry.text, at, needle.length) });
  }
  // Array sort is stable: equal scores keep the index's order.
  return found.sort((a, b) => b.score - a.score).slice(0, MAX_RESULTS);
}

// The lower-case index is made once per index, not on every keystroke.
// Lower-casing keeps the length of the manual's texts, so positions carry over.
const foldedIndexes = new WeakMap<readonly IndexEntry[], { title: string; text: string }[]>();
function foldedIndex(index: readonly IndexEntry[]) {
  let folded = foldedIndexes.get(index);
  if (!folded) foldedIndexes.set(index, (folded = index.map((e) => ({ title: e.title.toLowerCase(), text: e.text.toLowerCase() }))));
  return folded;
}

function snippet(text: string, at: number, length: number) {
  if (at < 0) return { before: '', hit: '', after: text.slice(0, AFTER) };
  const from = Math.max(0, at - BEFORE);
  return {
    before: (from > 0 ? '… ' : '') + text.slice(from, at),
    hit: text.slice(at, at + length),
    after: text.slice(at + length, at + AFTER),
  };
}
