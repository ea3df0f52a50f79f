// A row's small buttons in the object list (move up / down / to the top,
// show, lock). A mouse or keyboard acts on the click. A finger acts on
// release, and only when it moved at most TAP_SLOP_PX since the press; the
// click the browser sends after it is swallowed, so a tap acts once, and a
// finger that slid off to scroll acts not at all. Every press tells the row
// (`onPress`) so it can keep from taking the same tap as its own click.
//
//   const rowButton = rowButtonAction(() => (blockedUntil = performance.now() + 450));
//   <button use:rowButton={() => move(id, -1)}>
import type { Action } from 'svelte/action';

export const TAP_SLOP_PX = 10;
/** How long after a finger's release its click is swallowed. */
export const TAP_CLICK_MS = 450;

export function rowButtonAction(onPress: (e: PointerEvent) => void): Action<HTMLButtonElement, () => void> {
  return (node, initial) => {
    let act = initial;
    let press: { id: number; x: number; y: number } | null = null;
    let clickSwallowedUntil = 0;
    const down = (e: PointerEvent) => {
      e.stopPropagation();
      onPress(e);
      press = e.pointerType === 'touch' ? { id: e.pointerId, x: e.clientX, y: e.clientY } : null;
    };
    const up = (e: PointerEvent) => {
      if (!press || e.pointerId !== press.id) return;
      const moved = Math.hypot(e.clientX - press.x, e.clientY - press.y);
      press = null;
      clickSwallowedUntil = performance.now() + TAP_CLICK_MS;
      if (moved <= TAP_SLOP_PX && !node.disabled) act?.();
    };
    const cancel = () => (press = null);
    const click = (e: MouseEvent) => {
      e.stopPropagation();
      if (performance.now() < clickSwallowedUntil) return void (clickSwallowedUntil = 0);
      act?.();
    };
    node.addEventListener('pointerdown', down);
    node.addEventListener('pointerup', up);
    node.addEventListener('pointercancel', cancel);
    node.addEventListener('click', click);
    return {
      update: (next) => (act = next),
      destroy: () => {
        node.removeEventListener('pointerdown', down);
        node.removeEventListener('pointerup', up);
        node.removeEventListener('pointercancel', cancel);
        node.removeEventListener('click', click);
      },
    };
  };
}
