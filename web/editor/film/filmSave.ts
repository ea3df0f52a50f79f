// Saving what the film panel made: a film or a still through the save
// dialog (a cancelled dialog shows nothing), a film kept by the native store
// published to the tablet destination the user chose; and the message a
// failed recording shows.
//
//   const outcome = await saveFilmResult(film);    // 'saved' | 'published' | 'cancelled'
//   const key = filmErrorKey(error, aborted);      // a translation key, or null
import { exportFileNative } from '../../platform/bridge';
import { safeFileName } from '../../platform/fileNames';
import { invoke } from '../../platform/ipc';
import { chooseTabletTarget } from '../../platform/tabletBridge';
import type { FilmResult } from './filmSinks';

/** The message key of a failed recording, or null when the user aborted it. */
export function filmErrorKey(error: unknown, aborted: boolean): string | null {
  if (aborted) return null;
  const text = error instanceof Error ? error.message : String(error);
  if (text === 'recorder-unavailable' || text === 'recorder-empty') return 'film.recorderFail';
  if (text === 'recorder-timeout') return 'film.writeTimeout';
  if (text.includes('memory-limit') || text.includes('film-size')) return 'film.writeTooLarge';
  return 'film.writeFailed';
}

/** The file stem of a design's film: "<design>-film", the name made safe for file names. */
export const filmStem = (designName: string) => `${safeFileName(designName || 'design')}-film`;

export interface SaveServices {
  readonly exportFile: (name: string, data: Uint8Array) => Promise<string | null>;
  readonly chooseTarget: (names: readonly string[]) => Promise<{ targetId: string } | null>;
  readonly publish: (id: string, targetId: string) => Promise<unknown>;
}

const nativeServices: SaveServices = {
  exportFile: (name, data) => exportFileNative(name, data),
  chooseTarget: (names) => chooseTabletTarget(names),
  publish: (id, targetId) => invoke('film_publish', { id, targetId }),
};

/**
 * Saves the result; answers where it went: 'saved' through the save dialog,
 * 'published' to a tablet destination, 'cancelled' when the dialog or the
 * choice was cancelled.
 */
export async function saveFilmResult(result: FilmResult, services: SaveServices = nativeServices): Promise<'saved' | 'published' | 'cancelled'> {
  if (result.nativeFileId) {
    const target = await services.chooseTarget([result.filename]);
    if (!target) return 'cancelled';
    await services.publish(result.nativeFileId, target.targetId);
    return 'published';
  }
  return (await services.exportFile(result.filename, result.bytes)) === null ? 'cancelled' : 'saved';
}
