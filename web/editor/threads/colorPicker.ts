// The colour picker's arithmetic apart from its component: hex text in and
// out, hue/saturation/value for the square and the strip, and where the
// popup goes beside its anchor.
//
//   normalizeHex('ABC');   // '#aabbcc'
//   pickerPlacement(anchorRect, { width: innerWidth, height: innerHeight });

export const PICKER_WIDTH = 232;
export const PICKER_HEIGHT = 300;
export const PICKER_MARGIN = 8;
export const FALLBACK_COLOR = '#3366cc';
export const HUE_STRIP = 'linear-gradient(to bottom,#f00 0%,#ff0 17%,#0f0 33%,#0ff 50%,#00f 67%,#f0f 83%,#f00 100%)';

/** Three or six hex digits, with or without "#", as "#" and six lower-case digits; null otherwise. */
export function normalizeHex(text: string): string | null {
  const m = /^#?([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(text.trim());
  if (!m) return null;
  const d = m[1]!.toLowerCase();
  return `#${d.length === 3 ? [...d].map((c) => c + c).join('') : d}`;
}

export interface Hsv {
  readonly h: number;
  readonly s: number;
  readonly v: number;
}

export function hexToHsv(hex: string): Hsv {
  const six = normalizeHex(hex) ?? FALLBACK_COLOR;
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(six.slice(i, i + 2), 16) / 255) as [number, number, number];
  const max = Math.max(r, g, b);
  const d = max - Math.min(r, g, b);
  let h = 0;
  if (d > 0) h = max === r ? ((g - b) / d + 6) % 6 : max === g ? (b - r) / d + 2 : (r - g) / d + 4;
  return { h: h * 60, s: max === 0 ? 0 : d / max, v: max };
}

export function hsvToHex({ h, s, v }: Hsv): string {
  const f = (n: number) => {
    const k = (n + h / 60) % 6;
    return v - v * s * Math.max(0, Math.min(k, 4 - k, 1));
  };
  return `#${[f(5), f(3), f(1)]
    .map((c) =>
      Math.round(c * 255)
        .toString(16)
        .padStart(2, '0'),
    )
    .join('')}`;
}

interface Rect {
  readonly left: number;
  readonly top: number;
  readonly bottom: number;
}

/** Under the anchor, or above it when it would leave the window, at least 8 px from every edge. */
export function pickerPlacement(anchor: Rect, viewport: { width: number; height: number }): { left: number; top: number } {
  const clamp = (v: number, max: number) => Math.max(PICKER_MARGIN, Math.min(v, max - PICKER_MARGIN));
  const below = anchor.bottom + 4;
  const top = below + PICKER_HEIGHT > viewport.height - PICKER_MARGIN ? anchor.top - 4 - PICKER_HEIGHT : below;
  return { left: clamp(anchor.left, viewport.width - PICKER_WIDTH), top: clamp(top, viewport.height - PICKER_HEIGHT) };
}
