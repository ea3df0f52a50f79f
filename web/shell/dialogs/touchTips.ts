// The touch tooltips' rules: what a tip says for an element, and where it
// stands beside it. The component (TouchTips.svelte) runs the timers.
//
//   tipContent(button, translate)   // { name: 'Select', body: 'Picks objects …' }
//   placeTip(target, { w: 240, h: 60 }, safeViewport)

export interface TipContent {
  readonly name: string;
  readonly body: string | null;
}

/** Press or hover times, in milliseconds. */
export const TIP_TIMES = { hold: 450, holdShown: 1600, hover: 500, hoverLeave: 80 } as const;
/** A press that moves farther than this (pixels) shows nothing. */
export const HOLD_SLOP = 10;

type Translate = (key: string) => string;

/**
 * An element's tip: with a `data-help` id the icon help's name and text of
 * that id where they exist (the name falls back to the title), else its
 * trimmed title alone. Elements inside text entry never get one.
 */
export function tipContent(el: Element, translate: Translate): TipContent | null {
  if (el.closest('input, textarea, [contenteditable=""], [contenteditable="true"]')) return null;
  const title = el.getAttribute('title')?.trim() ?? '';
  const id = el.getAttribute('data-help');
  const known = (key: string) => {
    const text = translate(key);
    return text !== key ? text : null;
  };
  if (id) {
    const name = known(`iconhelp.${id}.name`) ?? title;
    return name ? { name, body: known(`iconhelp.${id}.text`) } : null;
  }
  return title ? { name: title, body: null } : null;
}

export interface Box {
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
}

const GAP = 8;
const MARGIN = 8;

/** The tip's largest size in a viewport: 320 wide at most (at least 80, at most the width less 16), the height less 16 (at least 40). */
export const tipLimits = (viewport: Box) => ({ maxW: Math.max(80, Math.min(320, viewport.w - 16)), maxH: Math.max(40, viewport.h - 16) });

/**
 * The tip's top-left corner: above the target with a gap when it fits,
 * else below, else on the side with more room; clamped to the safe viewport
 * less a margin, and centred on the target horizontally.
 */
export function placeTip(target: Box, tip: { w: number; h: number }, safe: Box): { x: number; y: number } {
  const top = safe.y + MARGIN;
  const bottom = safe.y + safe.h - MARGIN;
  const above = target.y - GAP - tip.h;
  const below = target.y + target.h + GAP;
  let y: number;
  if (above >= top) y = above;
  else if (below + tip.h <= bottom) y = below;
  else y = target.y - top > bottom - (target.y + target.h) ? above : below;
  y = Math.max(top, Math.min(y, bottom - tip.h));
  const x = Math.max(safe.x + MARGIN, Math.min(target.x + target.w / 2 - tip.w / 2, safe.x + safe.w - MARGIN - tip.w));
  return { x, y };
}
