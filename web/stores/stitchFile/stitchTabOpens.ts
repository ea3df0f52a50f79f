// Sessions of the project editor that end when the stitch-file editor takes
// over the window (the contour, spread and linear sessions) watch for it here.
//
//   const stop = whenStitchTabOpens(end);   // later: stop()
import { stitchFileStore } from './stitchFileStore';

/** Calls `run` when a stitch-file tab becomes active; answers the function that stops watching. */
export function whenStitchTabOpens(run: () => void): () => void {
  let first = true;
  return stitchFileStore().subscribe((s) => {
    if (first) return void (first = false);
    if (s.activeId !== null) run();
  });
}
