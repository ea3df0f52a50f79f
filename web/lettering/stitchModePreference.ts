// The stitch mode each outline font was last lettered in, kept in local
// storage as {version: 1, entries: [[fontName, mode], ...]}. Entries with a
// blank name or an unknown mode are dropped on reading; an unreadable value
// reads as none.
//
//   const mode = fontStitchMode('DejaVu Sans') ?? 'auto';
//   if (!setFontStitchMode('DejaVu Sans', 'fill')) show('dlg.text.modeSaveError');
import { readStored, writeStored } from '../platform/storage';
import { STITCH_MODES, type StitchMode } from './outlineLayout';

export const STITCH_MODES_KEY = 'loomquill.fontStitchModes.v1';

export function storedStitchModes(): Map<string, StitchMode> {
  const out = new Map<string, StitchMode>();
  const text = readStored(STITCH_MODES_KEY);
  if (text === null) return out;
  try {
    const value = JSON.parse(text) as { version?: unknown; entries?: unknown };
    if (value?.version !== 1 || !Array.isArray(value.entries)) return out;
    for (const entry of value.entries) {
      if (!Array.isArray(entry) || typeof entry[0] !== 'string' || entry[0].trim() === '') continue;
      if (STITCH_MODES.includes(entry[1])) out.set(entry[0], entry[1]);
    }
  } catch {
    // An unreadable value holds no preferences.
  }
  return out;
}

export const fontStitchMode = (fontName: string): StitchMode | null => storedStitchModes().get(fontName) ?? null;

/** Stores the font's mode; false when the storage refused it. */
export function setFontStitchMode(fontName: string, mode: StitchMode): boolean {
  const modes = storedStitchModes();
  modes.set(fontName, mode);
  return writeStored(STITCH_MODES_KEY, JSON.stringify({ version: 1, entries: [...modes] }));
}
