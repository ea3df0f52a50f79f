// Thread colours as the renderers use them: "#rrggbb" to 0..1 channels (any
// other string is mid grey), the row brightness that sets parallel fill rows
// slightly apart, and the 2D look's darker and lighter shades.

export type Rgb = readonly [number, number, number];

const HEX6 = /^#[0-9a-f]{6}$/i;

export function threadRgb(hex: string, grey = 0.5): Rgb {
  if (!HEX6.test(hex)) return [grey, grey, grey];
  const n = parseInt(hex.slice(1), 16);
  return [((n >> 16) & 255) / 255, ((n >> 8) & 255) / 255, (n & 255) / 255];
}

/** 1 + 0.05 sin(0.9 c + 1.7), c the segment's midpoint projected on its unit normal (mm). */
export function rowBrightness(x0: number, y0: number, x1: number, y1: number): number {
  const dx = x1 - x0;
  const dy = y1 - y0;
  const len = Math.hypot(dx, dy);
  const across = len > 0 ? (((x0 + x1) / 2) * -dy + ((y0 + y1) / 2) * dx) / len : 0;
  return 1 + 0.05 * Math.sin(0.9 * across + 1.7);
}

/** Each channel of a six-digit hex mixed towards black (amount < 0) or white (amount > 0); other strings unchanged. */
export function shade(hex: string, amount: number): string {
  if (!HEX6.test(hex)) return hex;
  const n = parseInt(hex.slice(1), 16);
  const target = amount < 0 ? 0 : 255;
  const k = Math.abs(amount);
  const ch = (v: number) =>
    Math.round(v + (target - v) * k)
      .toString(16)
      .padStart(2, '0');
  return `#${ch((n >> 16) & 255)}${ch((n >> 8) & 255)}${ch(n & 255)}`;
}
