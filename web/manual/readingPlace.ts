// Where the reader was: the chapter and scroll offset, kept in the page's
// storage so the manual opens there again (in either window).
import { readStored, writeStored } from '../platform/storage';

export const PLACE_KEY = 'tessaline.help.pos';

export interface ReadingPlace {
  readonly chapter: string;
  readonly top: number;
}

/** The stored place when it names one of `chapters`; else the first chapter at the top. */
export function startPlace(chapters: readonly string[]): ReadingPlace {
  const first = { chapter: chapters[0] ?? '', top: 0 };
  try {
    const stored: unknown = JSON.parse(readStored(PLACE_KEY) ?? 'null');
    if (!stored || typeof stored !== 'object') return first;
    const { chapter, top } = stored as Record<string, unknown>;
    if (typeof chapter !== 'string' || !chapters.includes(chapter)) return first;
    return { chapter, top: typeof top === 'number' && Number.isFinite(top) && top > 0 ? top : 0 };
  } catch {
    return first;
  }
}

export function storePlace(place: ReadingPlace): void {
  writeStored(PLACE_KEY, JSON.stringify({ chapter: place.chapter, top: Math.round(place.top) }));
}
