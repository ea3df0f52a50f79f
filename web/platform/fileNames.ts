// File names for exports: one set of rules so every export names files alike.

/** Characters no file system of our users accepts in a name, plus control characters. */
const FORBIDDEN = /[<>:/\\|?*"\u0000-\u001f]/g;
const EDGE_DOTS_AND_SPACE = /^[.\s]+|[.\s]+$/g;
const NOTHING_LEFT = /^[\s-]*$/;
/** Device names Windows refuses as a file name, alone or before an extension. */
const RESERVED_DEVICE = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\.|$)/i;

/**
 * Turns a design name into one safe file-name component: forbidden characters
 * become "-", leading and trailing dots and spaces go, an empty result becomes
 * "design", and reserved device names get a leading "_".
 */
export function safeFileName(name: string): string {
  const cleaned = name.trim().normalize('NFC').replace(FORBIDDEN, '-').replace(EDGE_DOTS_AND_SPACE, '');
  if (NOTHING_LEFT.test(cleaned)) return 'design';
  return RESERVED_DEVICE.test(cleaned) ? `_${cleaned}` : cleaned;
}

const twoDigits = (n: number) => String(n).padStart(2, '0');

/** YYYYMMDD-HHMM of `date` in local time. */
export function exportTimestamp(date: Date = new Date()): string {
  const day = `${date.getFullYear()}${twoDigits(date.getMonth() + 1)}${twoDigits(date.getDate())}`;
  return `${day}-${twoDigits(date.getHours())}${twoDigits(date.getMinutes())}`;
}

/** "20260503-0907_Rose.dst": the timestamp, the safe name and the extension (with its dot). */
export function timestampedFileName(name: string, extension: string, date: Date = new Date()): string {
  return `${exportTimestamp(date)}_${safeFileName(name)}${extension}`;
}
