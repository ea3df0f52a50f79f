// A freehand stroke's stitches kept on screen after its release: a closed or
// satin stroke turns into stitches the canvas computes a moment later, and
// without this stand-in the picture would go blank in between. It is kept only
// when the stitches are shown and computed live, and not for a stroke drawn in
// a joined sector (its mirrored result is a different object).
import type { StitchLines } from './livePreview';

export interface KeptStroke {
  /** The object the stroke became. */
  readonly id: string;
  readonly tabId: string;
  readonly hex: string;
  readonly lines: StitchLines;
}

export interface ReleasedStroke {
  readonly closed: boolean;
  readonly satin: boolean;
  readonly stitchView: boolean;
  readonly liveCalc: boolean;
  readonly joined: boolean;
}

/** Whether a released stroke keeps its preview until its own stitches arrive. */
export const keepsPreview = (s: ReleasedStroke): boolean => (s.closed || s.satin) && s.stitchView && s.liveCalc && !s.joined;

export interface CanvasNow {
  readonly tabId: string;
  readonly objectIds: ReadonlySet<string>;
  /** The newline-joined ids of the objects the canvas draws as stitches. */
  readonly stitchPictureIds: string;
  /** The stitch view and live calculation are both on. */
  readonly stitchesShown: boolean;
}

/** Whether the kept stroke still stands in: on its tab, for an object that exists, until the canvas draws that object's stitches. */
export function keptStandsIn(kept: KeptStroke, now: CanvasNow): boolean {
  if (kept.tabId !== now.tabId || !now.stitchesShown || !now.objectIds.has(kept.id)) return false;
  return !now.stitchPictureIds.split('\n').includes(kept.id);
}
