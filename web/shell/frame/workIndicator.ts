// What the work indicator over the canvas says: the file being loaded, the
// stitches being computed (once that has lasted a while), or else that a
// calculation of the active tab failed while live calculation is on.
//
//   workIndicator({ work: 'compute', computeShown: true, failures: [], liveCalc: true })   // 'preview.compiling'

/** In-the-hoop findings the canvas shows by the object itself: they raise no failure note. */
const SHOWN_BY_THE_OBJECT = new Set(['ith.error.motifOutside', 'ith.error.motifGeometry', 'ith.error.overlap']);

export interface WorkIndicatorInput {
  readonly work: 'load' | 'compute' | null;
  /** Computing has lasted long enough to be worth saying. */
  readonly computeShown: boolean;
  /** The message keys of the active tab's recorded calculation failures. */
  readonly failures: readonly string[];
  readonly liveCalc: boolean;
}

/** The translation key the indicator shows, with whether it tells of a failure; null shows nothing. */
export function workIndicator(s: WorkIndicatorInput): { key: string; failed: boolean } | null {
  if (s.work === 'load') return { key: 'files.loading', failed: false };
  if (s.work === 'compute' && s.computeShown) return { key: 'preview.compiling', failed: false };
  if (s.liveCalc && s.failures.some((k) => !SHOWN_BY_THE_OBJECT.has(k))) return { key: 'compute.failed', failed: true };
  return null;
}
