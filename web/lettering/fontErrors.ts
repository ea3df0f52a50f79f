// The font errors the text dialog shows by their codes.
export type FontErrorCode =
  'font-size-limit' | 'font-file-unavailable' | 'font-preview-limit' | 'font-preview-unavailable' | 'font-no-outlines' | 'font-save-failed';

export class FontLoadError extends Error {
  override readonly name = 'FontLoadError';
  constructor(readonly code: FontErrorCode) {
    super(code);
  }
}

export const fontErrorCode = (error: unknown): FontErrorCode | null => (error instanceof FontLoadError ? error.code : null);

/** Font files outside these sizes are refused with "font-size-limit". */
export const MIN_FONT_BYTES = 12;
export const MAX_FONT_BYTES = 32 * 1024 * 1024;
export const fontSizeAllowed = (bytes: number) => bytes >= MIN_FONT_BYTES && bytes <= MAX_FONT_BYTES;
