// Scrolling the article to a target that may still move: screenshots load
// lazily and push a section's heading down, so the scroll is repeated every
// 50 ms, 20 times at most, and given up as soon as the reader scrolls,
// touches or presses in the article themselves.

export const RETRY_MS = 50;
export const RETRIES = 20;
const READER_INPUT = ['wheel', 'touchstart', 'pointerdown', 'keydown'] as const;

/**
 * Scrolls `scroller` with `apply` now and on each retry; answers a stop
 * function. `apply` answers false when its target is not there (yet).
 */
export function scrollToTarget(
  scroller: HTMLElement,
  apply: () => boolean,
  timers: Pick<typeof globalThis, 'setTimeout' | 'clearTimeout'> = globalThis,
): () => void {
  let tries = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const stop = () => {
    if (timer !== null) timers.clearTimeout(timer);
    timer = null;
    for (const type of READER_INPUT) scroller.removeEventListener(type, stop);
  };
  const step = () => {
    apply();
    tries++;
    timer = tries <= RETRIES ? timers.setTimeout(step, RETRY_MS) : null;
    if (timer === null) stop();
  };
  for (const type of READER_INPUT) scroller.addEventListener(type, stop, { passive: true });
  step();
  return stop;
}
