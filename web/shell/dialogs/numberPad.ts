// The tablet number pad's rules: what a key does to the field's text and
// caret, and where the pad opens beside its field.
//
//   padEdit('1,5', 3, 3, ',', ',')            // null: a second comma is refused
//   placePad(fieldBox, { w: 220, h: 260 }, viewport)

export type PadKey = '0' | '1' | '2' | '3' | '4' | '5' | '6' | '7' | '8' | '9' | 'decimal' | 'backspace' | 'minus';

export interface PadEdit {
  readonly text: string;
  readonly caret: number;
}

/**
 * The text and caret after `key` with the selection [start, end): backspace
 * deletes the selection or the character before the caret; minus adds or
 * removes a leading "-"; a decimal separator is refused when the text
 * outside the selection has one already; digits replace the selection.
 * Answers null when nothing changes.
 */
export function padEdit(text: string, start: number, end: number, key: PadKey, separator: string): PadEdit | null {
  const from = Math.max(0, Math.min(start, end, text.length));
  const to = Math.max(from, Math.min(Math.max(start, end), text.length));
  const replace = (put: string) => ({ text: text.slice(0, from) + put + text.slice(to), caret: from + put.length });
  switch (key) {
    case 'backspace':
      if (from !== to) return replace('');
      if (from === 0) return null;
      return { text: text.slice(0, from - 1) + text.slice(from), caret: from - 1 };
    case 'minus':
      return text.startsWith('-') ? { text: text.slice(1), caret: Math.max(0, from - 1) } : { text: `-${text}`, caret: from + 1 };
    case 'decimal': {
      const outside = text.slice(0, from) + text.slice(to);
      return /[.,]/.test(outside) ? null : replace(separator);
    }
    default:
      return replace(key);
  }
}

export interface Rect {
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
}

const GAP = 8;
const MARGIN = 8;

const overlaps = (a: Rect, b: Rect) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;

/**
 * The pad's top-left corner for a field box, both in visual-viewport
 * coordinates. A field past 45 % of the width gets the pad on its left
 * first, else on its right; then the other side, then below and above.
 * Each place is clamped into the viewport less a margin, and the first one
 * that keeps clear of the field wins (the first one when none does).
 */
export function placePad(field: Rect, pad: { w: number; h: number }, viewport: Rect): { x: number; y: number } {
  const left = { x: field.x - GAP - pad.w, y: field.y };
  const right = { x: field.x + field.w + GAP, y: field.y };
  const onLeft = field.x > viewport.x + viewport.w * 0.45;
  const column = onLeft ? field.x - pad.w : field.x;
  const below = { x: column, y: field.y + field.h + GAP };
  const above = { x: column, y: field.y - GAP - pad.h };
  const clamp = (p: { x: number; y: number }) => ({
    x: Math.max(viewport.x + MARGIN, Math.min(p.x, viewport.x + viewport.w - MARGIN - pad.w)),
    y: Math.max(viewport.y + MARGIN, Math.min(p.y, viewport.y + viewport.h - MARGIN - pad.h)),
  });
  const places = (onLeft ? [left, right, below, above] : [right, left, below, above]).map(clamp);
  return places.find((p) => !overlaps({ ...p, ...pad }, field)) ?? places[0]!;
}

/** Keys of one press that come again within this many milliseconds count once. */
export const REPEAT_MS = 24;
/** How long the Done key's shield and swallowing last. */
export const SHIELD_MS = 450;
