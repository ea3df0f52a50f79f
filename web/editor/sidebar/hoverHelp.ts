// Hover help's rules: the text an element offers (its help name's
// translations, else its title), the part of the viewport a bubble may use
// (the visual viewport less the safe-area insets and an 8 px margin), and
// where the bubble goes: above the element when it fits, else below, else
// on the side with more room, clamped into the area and centred on the
// element.
//
//   helpText(button, translateOrNull);   // { name: 'Shapes', body: 'Draws …' } or null
//   bubblePlace(el.getBoundingClientRect(), { width: 180, height: 40 }, visibleArea(vv, insets));
export const HOVER_HELP_DELAY_MS = 500;
const GAP_PX = 8;
const MARGIN_PX = 8;

export interface HelpText {
  readonly name: string;
  readonly body: string | null;
}

/** An element's help: with `data-help`, the translated name (else its title) and body; else its title alone; none without either. */
export function helpText(el: Element, lookup: (key: string) => string | null): HelpText | null {
  const title = el.getAttribute('title')?.trim() ?? '';
  const help = el.getAttribute('data-help');
  if (help) {
    const name = lookup(`iconhelp.${help}.name`) ?? title;
    return name ? { name, body: lookup(`iconhelp.${help}.text`) } : null;
  }
  return title ? { name: title, body: null } : null;
}

export interface Rect {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
}

/** The visible area less the safe-area insets (left, top, right, bottom), shrunk by the margin on every side. */
export function visibleArea(viewport: Rect, insets: readonly [number, number, number, number]): Rect {
  const [l, t, r, b] = insets.map((v) => (Number.isFinite(v) ? v : 0)) as [number, number, number, number];
  return {
    left: viewport.left + l + MARGIN_PX,
    top: viewport.top + t + MARGIN_PX,
    width: Math.max(0, viewport.width - l - r - 2 * MARGIN_PX),
    height: Math.max(0, viewport.height - t - b - 2 * MARGIN_PX),
  };
}

const clamp = (v: number, lo: number, hi: number) => Math.max(lo, Math.min(hi, v));

/** The bubble's top-left corner for an element and a bubble size within the area. */
export function bubblePlace(target: Rect, bubble: { width: number; height: number }, area: Rect): { x: number; y: number } {
  const areaBottom = area.top + area.height;
  const above = target.top - GAP_PX - bubble.height;
  const below = target.top + target.height + GAP_PX;
  let y: number;
  if (above >= area.top) y = above;
  else if (below + bubble.height <= areaBottom) y = below;
  else y = target.top - area.top > areaBottom - (target.top + target.height) ? above : below;
  const x = target.left + target.width / 2 - bubble.width / 2;
  return {
    x: clamp(x, area.left, Math.max(area.left, area.left + area.width - bubble.width)),
    y: clamp(y, area.top, Math.max(area.top, areaBottom - bubble.height)),
  };
}

/** Whether a hover by this pointer counts: no button pressed; always for a pen, for a mouse only when mouse hover help is on. */
export const hoverCounts = (e: { pointerType: string; buttons: number }, mouseHelpOn: boolean): boolean =>
  e.buttons === 0 && (e.pointerType === 'pen' || (e.pointerType === 'mouse' && mouseHelpOn));
