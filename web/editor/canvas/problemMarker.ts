// Where the canvas points at a problem the checks found: the checks panel
// calls `showProblem` with the problem's position in design millimetres, and
// the stitch layer pings it for 1.8 s. Each call gets a new id, so pointing
// at the same place again restarts the ping.
//
//   showProblem({ x: 12.5, y: -3 });
//   clearProblem();
import { writable, type Readable } from 'svelte/store';

export interface ProblemMarker {
  readonly x: number;
  readonly y: number;
  readonly id: number;
}

const marker = writable<ProblemMarker | null>(null);
let lastId = 0;

/** The marker the canvas shows; null when none. */
export const problemMarker: Readable<ProblemMarker | null> = { subscribe: marker.subscribe };

/** Points the canvas at a problem; a position that is not finite clears the marker instead. */
export function showProblem(at: { readonly x: number; readonly y: number }): void {
  if (!Number.isFinite(at.x) || !Number.isFinite(at.y)) {
    marker.set(null);
    return;
  }
  lastId += 1;
  marker.set({ x: at.x, y: at.y, id: lastId });
}

export function clearProblem(): void {
  marker.set(null);
}
