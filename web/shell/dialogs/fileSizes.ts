// How the Files dialog shows a document's size and time.
//
//   fileSizeText(1_048_575, fmt)   // "1024 kB"
//   fileSizeText(1_048_576, fmt)   // "1.0 MB"

const MIB = 1024 * 1024;

export function fileSizeText(bytes: number, format: (n: number, decimals: number) => string): string {
  if (bytes >= MIB) return `${format(bytes / MIB, 1)} MB`;
  return `${Math.max(1, Math.round(bytes / 1024))} kB`;
}

/** The modification time in the locale's medium date and short time; empty for 0. */
export function fileTimeText(modified: number, locale: string): string {
  if (modified === 0) return '';
  return new Intl.DateTimeFormat(locale, { dateStyle: 'medium', timeStyle: 'short' }).format(new Date(modified));
}
