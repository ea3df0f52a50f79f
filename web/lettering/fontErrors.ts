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
