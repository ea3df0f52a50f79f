// How a worksheet writes its numbers: lengths in the language's number
// format, thread in metres, stitching time, signed offsets and the date.
//
//   const f = worksheetFormat('de');
//   f.meters(12345);     // "12,35 m"
//   f.duration(61);      // "1 h 1 min"
//   f.signed(-3.5);      // "−3,5"
import { NUMBER_LOCALES } from '../../platform/localization';

export interface WorksheetFormat {
  /** At most `digits` fraction digits, none forced. */
  number(value: number, digits?: number): string;
  meters(mm: number): string;
  duration(minutes: number): string;
  /** "−" (U+2212) or "+" before the absolute value. */
  signed(value: number, digits?: number): string;
  date(when: Date): string;
}

export function worksheetFormat(language: string): WorksheetFormat {
  const tag = (NUMBER_LOCALES as Readonly<Record<string, string>>)[language] ?? 'en-US';
  const plain = new Map<number, Intl.NumberFormat>();
  const number = (value: number, digits = 1) => {
    let f = plain.get(digits);
    if (!f) plain.set(digits, (f = new Intl.NumberFormat(tag, { minimumFractionDigits: 0, maximumFractionDigits: digits })));
    return f.format(value);
  };
  const twoDecimals = new Intl.NumberFormat(tag, { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  // Dates follow German and English conventions where the sheet is in those
  // languages, else the platform's own.
  const dateLocale = language === 'de' ? 'de-DE' : language === 'en' ? 'en-US' : undefined;
  return {
    number,
    meters: (mm) => `${twoDecimals.format(mm / 1000)} m`,
    duration(minutes) {
      if (!(minutes >= 1)) return '< 1 min';
      const total = Math.round(minutes);
      if (minutes < 60) return `${total} min`;
      return `${Math.floor(total / 60)} h ${total % 60} min`;
    },
    signed: (value, digits = 1) => `${value < 0 ? '\u2212' : '+'}${number(Math.abs(value), digits)}`,
    date: (when) => when.toLocaleDateString(dateLocale),
  };
}
