// Deferred work: idle callbacks where the webview has none (WebKit lacks
// requestIdleCallback, so a timeout stands in, with a deadline that grants
// a short slice of work).
//
//   const handle = whenIdle(() => computeMisses());
//   cancelIdle(handle);

type IdleHandle = number;

interface IdleScope {
  requestIdleCallback?: (cb: () => void, o?: { timeout?: number }) => number;
  cancelIdleCallback?: (h: number) => void;
}

const scope = globalThis as unknown as IdleScope;

/** Runs the work when the page is idle (at the latest after `timeoutMs`). */
export function whenIdle(work: () => void, timeoutMs = 200): IdleHandle {
  if (typeof scope.requestIdleCallback === 'function') return scope.requestIdleCallback(() => work(), { timeout: timeoutMs });
  return setTimeout(work, 1) as unknown as number;
}

export function cancelIdle(handle: IdleHandle): void {
  if (typeof scope.cancelIdleCallback === 'function') scope.cancelIdleCallback(handle);
  else clearTimeout(handle);
}
