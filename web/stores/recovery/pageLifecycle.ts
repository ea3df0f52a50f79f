// The page events the session writers flush on: the page being hidden (its
// window minimised, the session locked) and the page being left. Either may be
// the last moment the page runs, so pending session text goes out at once.
//
//   const stop = onPageLeave(flush, { hidden: true });
//   stop();

export interface PageEvents {
  addEventListener(type: string, listener: () => void): void;
  removeEventListener(type: string, listener: () => void): void;
}

const pageTarget = (): PageEvents | null => (typeof globalThis.addEventListener === 'function' ? (globalThis as unknown as PageEvents) : null);

const pageHidden = () => (globalThis as { document?: { visibilityState?: string } }).document?.visibilityState === 'hidden';

/**
 * Calls `flush` on "pagehide", and with `hidden` also whenever the page's
 * visibility becomes "hidden". Answers the function that removes the listeners.
 */
export function onPageLeave(flush: () => void, options: { hidden: boolean }, target: PageEvents | null = pageTarget()): () => void {
  if (!target) return () => undefined;
  const onVisibility = () => {
    if (pageHidden()) flush();
  };
  target.addEventListener('pagehide', flush);
  if (options.hidden) target.addEventListener('visibilitychange', onVisibility);
  return () => {
    target.removeEventListener('pagehide', flush);
    if (options.hidden) target.removeEventListener('visibilitychange', onVisibility);
  };
}
