// On touch devices, scrolls the page back into place after the on-screen
// keyboard has pushed it away: the page itself never scrolls (the canvas pans
// and zooms on its own), but the webview moves it to show a focused field.

import { isTouchPrimary } from '../platform/platform';

const SETTLE_MS = 400;
/** The viewport counts as keyboard-free while it is at most this much shorter than the window. */
const KEYBOARD_SLACK_PX = 40;

export function installViewportGuard(): () => void {
  const viewport = globalThis.visualViewport;
  if (!isTouchPrimary() || !viewport) return () => undefined;
  const check = () => {
    const scrolled = Math.abs(globalThis.scrollX) > 0.5 || Math.abs(globalThis.scrollY) > 0.5;
    if (scrolled && globalThis.innerHeight - viewport.height <= KEYBOARD_SLACK_PX) globalThis.scrollTo(0, 0);
  };
  const checkNowAndLater = () => {
    check();
    setTimeout(check, SETTLE_MS);
  };
  viewport.addEventListener('resize', checkNowAndLater);
  globalThis.addEventListener('focusout', checkNowAndLater);
  globalThis.addEventListener('scroll', check, { passive: true });
  return () => {
    viewport.removeEventListener('resize', checkNowAndLater);
    globalThis.removeEventListener('focusout', checkNowAndLater);
    globalThis.removeEventListener('scroll', check);
  };
}
