// The stitch-font services of the engine: the font-pack import (ZIP, BX and
// letter sets) that the import worker runs, the library backup archive, the
// check and content identity of a stitch font, the baselines the descender
// rule gives, and the colour changes of a multicolour text. Fonts and letters cross
// as JSON; failures throw EngineError with the engine's code.
//
//   installFontEngine(await loadEngine());
//   const { font, storedId } = checkStitchFont(record);   // font.id as computed
//   const zip = fontBackup([font]);
import type { DesignObject, StitchFont, StitchGlyph } from '../document/model';
import type { EngineModule } from './engine';
import { engineSlot } from './engineSlot';
import { unwrap } from './reply';

const slot = engineSlot<EngineModule>('fonts');
export const installFontEngine = (engine: EngineModule) => slot.install(engine);

/** What a font-pack import answers: fonts to review, warnings, and glyphs whose character is unclear. */
export interface FontDraft {
  readonly fonts: StitchFont[];
  readonly warnings: string[];
  readonly unresolved: unknown[];
}

export interface PackFile {
  readonly filename: string;
  readonly buffer: Uint8Array;
}

export const importFontPacks = (files: readonly PackFile[], progress?: (step: string) => void, engine = slot.get()) =>
  unwrap(engine.importFontPacks([...files], progress)) as FontDraft;

/** The backup archive (a ZIP of one JSON entry) of the fonts. */
export const fontBackup = (fonts: readonly StitchFont[], engine = slot.get()) => unwrap(engine.writeFontBackup(JSON.stringify(fonts)));

/** The record checked (only its known fields) and given its identity as computed, with the identity it was stored with: one parse in the engine. */
export const checkStitchFont = (record: unknown, engine = slot.get()) =>
  unwrap(engine.checkStitchFont(JSON.stringify(record ?? null))) as { font: StitchFont; storedId: string; storedContentVersion: string };

/** Glyph key to the baseline the descender rule gives, for the glyphs it moves. */
export const descenderBaselines = (
  glyphs: Readonly<Record<string, StitchGlyph>>,
  characters: readonly string[] | null,
  untouchedOnly: boolean,
  engine = slot.get(),
) => unwrap(engine.descenderBaselines(JSON.stringify(glyphs), JSON.stringify(characters), untouchedOnly));

/** The colour changes of a stitch text's letters in text order and as the colour-part order sews them; null when a letter's parts do not match its threads. */
export const stitchTextColorChanges = (letters: readonly DesignObject[], engine = slot.get()) => unwrap(engine.stitchTextColorChanges(JSON.stringify(letters)));
