// The start-up's performance marks and measures, which the start-up benchmark
// reads, and the mark of the first interactive frame: the frame that shows
// the first view a user can work in (the terms of use on a first start, else
// the editor), not the start-up screen before it.
//
//   performance.mark(STARTUP_MARKS.entry);
//   markFirstInteractiveFrame();   // once that view is in the page

export const STARTUP_MARKS = {
  /** The entry chunk has been fetched, parsed and has begun to run. */
  entry: 'tessaline:entry',
  /** Loading the start-up language's table. */
  tables: 'tessaline:tables',
  /** Compiling and instantiating the engine. */
  engine: 'tessaline:engine',
  /** Loading the stores, document operations and rules, and wiring them to the engine. */
  wiring: 'tessaline:wiring',
  /** The application frame has been handed to the root to mount. */
  frame: 'tessaline:frame',
  interactive: 'tessaline:interactive',
} as const;

let interactiveMarked = false;

/** Marks the next animation frame as the first interactive one; later calls do nothing. */
export function markFirstInteractiveFrame(): void {
  if (interactiveMarked) return;
  interactiveMarked = true;
  requestAnimationFrame(() => performance.mark(STARTUP_MARKS.interactive));
}
