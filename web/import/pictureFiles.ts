// Which files the picture import takes, and the interface text for each way
// reading, decoding or tracing a picture can fail.
//
//   if (!isPictureFile(file)) notify('err', translate('dlg.image.errNotImage'));
//   notify('err', translate(pictureErrorKey(error)));

/** PNG or JPEG by its media type, or else by its extension. */
export function isPictureFile(file: { readonly name: string; readonly type: string }): boolean {
  if (file.type === 'image/png' || file.type === 'image/jpeg') return true;
  return /\.(png|jpe?g)$/i.test(file.name);
}

// Checked in order: the first whose marks appear in the message names its text.
const PICTURE_ERRORS: readonly (readonly [key: string, marks: readonly string[]])[] = [
  ['imageImport.loadMemory', ['image-memory-limit']],
  ['imageImport.readFailed', ['image-read-failed']],
  ['imageImport.inputLimit', ['image-input-limit']],
  ['imageImport.dimensionsLimit', ['image-dimensions-limit', 'image dimensions limit']],
  ['imageImport.decodeFailed', ['image-decode-failed', 'unsupported image', 'invalid JPEG', 'missing image dimensions']],
  ['imageImport.writeFailed', ['image-write-failed']],
  ['imageImport.pickerUnavailable', ['image-picker-unavailable']],
  ['imageImport.transferFailed', ['image-transfer-']],
];

/** The translation key for a failure to load a picture, by the marks in its message. */
export function pictureErrorKey(error: unknown): string {
  const message = error instanceof Error ? error.message : String(error);
  return PICTURE_ERRORS.find(([, marks]) => marks.some((m) => message.includes(m)))?.[0] ?? 'dlg.image.errLoad';
}
