// The small buttons of the object list's rows (move up / down / out of the
// group, show, lock), handled once for the whole list rather than per
// button, so a row that scrolls into view adds no listeners. A mouse or
// keyboard acts on the click. A finger acts on release, and only when it
// moved at most TAP_SLOP_PX since the press; the click the browser sends
// after it is swallowed, so a tap acts once, and a finger that slid off to
// scroll acts not at all. Every press tells the row (`onPress`) so it can
// keep from taking the same tap as its own click; neither a press nor a
// click on a button reaches the row.
//
//   const rowButtons = rowButtonsAction(() => (blockedUntil = performance.now() + 450));
//   <ul use:rowButtons={(button) => act(button.dataset.rowAction)}>
//     <li><button data-row-action="up">
import type { Action } from 'svelte/action';

export const TAP_SLOP_PX = 10;
/** How long after a finger's release its click is swallowed. */
export const TAP_CLICK_MS = 450;

/** The attribute that makes a button inside the list a row button. */
const ROW_BUTTON = 'button[data-row-action]';

export function rowButtonsAction(onPress: (e: PointerEvent) => void): Action<HTMLElement, (button: HTMLButtonElement) => void> {
  return (list, initial) => {
    let act = initial;
    let press: { id: number; x: number; y: number; button: HTMLButtonElement } | null = null;
    let swallowed: { button: HTMLButtonElement; until: number } | null = null;
    const buttonOf = (e: Event) => {
      const button = (e.target as Element | null)?.closest?.<HTMLButtonElement>(ROW_BUTTON);
      return button && list.contains(button) ? button : null;
    };
    const down = (e: PointerEvent) => {
      const button = buttonOf(e);
      if (!button) return;
      e.stopPropagation();
      onPress(e);
      press = e.pointerType === 'touch' ? { id: e.pointerId, x: e.clientX, y: e.clientY, button } : null;
    };
    const up = (e: PointerEvent) => {
      if (!press || e.pointerId !== press.id || buttonOf(e) !== press.button) return;
      const { button } = press;
      const moved = Math.hypot(e.clientX - press.x, e.clientY - press.y);
      press = null;
      swallowed = { button, until: performance.now() + TAP_CLICK_MS };
      if (moved <= TAP_SLOP_PX && !button.disabled) act?.(button);
    };
    const cancel = () => (press = null);
    const click = (e: MouseEvent) => {
      const button = buttonOf(e);
      if (!button) return;
      e.stopPropagation();
      const swallow = swallowed?.button === button && performance.now() < swallowed.until;
      swallowed = null;
      if (!swallow) act?.(button);
    };
    list.addEventListener('pointerdown', down);
    list.addEventListener('pointerup', up);
    list.addEventListener('pointercancel', cancel);
    list.addEventListener('click', click);
    return {
      update: (next) => (act = next),
      destroy: () => {
        list.removeEventListener('pointerdown', down);
        list.removeEventListener('pointerup', up);
        list.removeEventListener('pointercancel', cancel);
        list.removeEventListener('click', click);
      },
    };
  };
}
