// The screen's device pixel ratio, followed while the window moves between
// monitors or the page is zoomed: a media query on the current ratio stops
// matching when it changes, and is then set up again on the new one.
//
//   const stop = followPixelRatio((dpr) => (ratio = dpr));   // called at once and on each change

export const currentPixelRatio = (): number => globalThis.devicePixelRatio || 1;

/** Calls `onChange` with the ratio now and whenever it changes; answers the action that stops following. */
export function followPixelRatio(onChange: (dpr: number) => void): () => void {
  let stopped = false;
  let media: MediaQueryList | undefined;
  const listen = () => {
    const dpr = currentPixelRatio();
    onChange(dpr);
    media = globalThis.matchMedia?.(`(resolution: ${dpr}dppx)`);
    media?.addEventListener('change', changed, { once: true });
  };
  const changed = () => {
    media?.removeEventListener('change', changed);
    if (!stopped) listen();
  };
  listen();
  return () => {
    stopped = true;
    media?.removeEventListener('change', changed);
  };
}
