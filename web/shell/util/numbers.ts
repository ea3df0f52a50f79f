// Numbers as the property panels read, round and normalise them.

export type NumberStyle = 'de' | 'en';

const PLAIN_NUMBER = /^[+-]?(\d+(\.\d*)?|\.\d+)$/;
const NO_BREAK_SPACES = /[\u00a0\u202f]/g;

/**
 * Reads a number typed in German style ("1.234,5": "." groups, "," is the
 * decimal point; without a comma a "." stays the decimal point) or English
 * style ("1,234.5"). Exponents, words and empty text answer null.
 */
export function parseLocaleNumber(text: string, style: NumberStyle = 'de'): number | null {
  let t = text.trim();
  if (style === 'de') {
    if (t.includes(',')) t = t.replaceAll('.', '').replaceAll(',', '.');
  } else {
    t = t.replaceAll(',', '');
  }
  if (!PLAIN_NUMBER.test(t)) return null;
  const value = Number(t);
  return Number.isFinite(value) ? value : null;
}

/**
 * Reads a number field in the interface language: English fields take English
 * style, every other language accepts a decimal comma. No-break spaces, which
 * French number formatting puts between digit groups, are ignored.
 */
export function parseFieldNumber(text: string, language: string): number | null {
  return parseLocaleNumber(text.replace(NO_BREAK_SPACES, ''), language === 'en' ? 'en' : 'de');
}

/** `value` rounded to `decimals` places, halves upwards. */
export function roundTo(value: number, decimals: number): number {
  const scale = 10 ** decimals;
  return Math.round(value * scale) / scale;
}

/** An angle in degrees brought into [0, 180). */
export function normalizeAngle180(degrees: number): number {
  const r = degrees % 180;
  const folded = r < 0 ? r + 180 : r;
  // A tiny negative remainder folds to exactly 180; -0 shows as "-0" in fields.
  return folded >= 180 ? 0 : folded + 0;
}

export function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

export const degToRad = (degrees: number) => (degrees * Math.PI) / 180;
export const radToDeg = (radians: number) => (radians * 180) / Math.PI;

const TINY = 1e-9;

/**
 * The scale that brings one side of a width x height box to `target`:
 * axis "w" scales the width, "h" the height; with keepRatio both sides follow.
 */
export function scaleForSize(width: number, height: number, target: number, axis: 'w' | 'h', keepRatio: boolean): { sx: number; sy: number } | null {
  if (!(target > 0)) return null;
  const side = axis === 'w' ? width : height;
  if (!(side > TINY)) return null;
  const r = target / side;
  return axis === 'w' ? { sx: r, sy: keepRatio ? r : 1 } : { sx: keepRatio ? r : 1, sy: r };
}

/**
 * The factor for the inner size of an object whose drawn (outer) size carries
 * a fixed margin, such as a satin's width around its path, so that the outer
 * size becomes `target`.
 */
export function scaleForOuterSize(inner: number, outer: number, target: number): number | null {
  if (!(target > 0) || !(inner > TINY)) return null;
  const margin = Math.max(0, outer - inner);
  const factor = (target - margin) / inner;
  return factor > 1e-6 ? factor : null;
}
