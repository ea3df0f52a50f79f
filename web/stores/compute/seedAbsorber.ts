// Warming the main thread's engine caches with a worker's seed, a slice at
// a time. Merging a large seed in one go holds the page as long as compiling
// the design there would (a 50-object fill design's seed takes a quarter of a
// second in the webview), which would undo the point of the worker; so each
// seed is cut into slices of a few entries, merged one per task in arrival
// order, with the design tokens in its last slice.
//
//   const absorb = createSeedAbsorber(() => loadedEngine());
//   absorb(reply.result.seed);
import { mergeSeed, type JobEngine, type Seed } from '../../engine/stitchJobs';

/** Entries merged per task. */
export const SEED_SLICE_ENTRIES = 8;

const emptySeed = (): Seed => ({ prototypes: [], items: [], solos: [], designTokens: [] });

/** The seed cut into slices of at most `size` entries; the design tokens travel with the last one. */
export function seedSlices(seed: Seed, size = SEED_SLICE_ENTRIES): Seed[] {
  const slices: Seed[] = [];
  let slice = emptySeed();
  let entries = 0;
  const lists = ['prototypes', 'items', 'solos'] as const;
  for (const list of lists) {
    for (const entry of seed[list] ?? []) {
      if (entries === size) {
        slices.push(slice);
        slice = emptySeed();
        entries = 0;
      }
      (slice[list] as unknown[]).push(entry);
      entries += 1;
    }
  }
  slice.designTokens = seed.designTokens ?? [];
  if (entries > 0 || slice.designTokens.length > 0) slices.push(slice);
  return slices;
}

/** An absorber: every seed given to it goes into the engine's caches, a slice per scheduled task. */
export function createSeedAbsorber(
  engine: () => JobEngine | null,
  schedule: (step: () => void) => void = (step) => void setTimeout(step, 0),
): (seed: unknown) => void {
  const pending: Seed[] = [];
  const step = () => {
    const slice = pending.shift();
    const target = engine();
    if (slice && target) {
      try {
        mergeSeed(target, slice);
      } catch {
        // A refused slice only leaves the main thread's caches cold; the job's result is sound.
      }
    }
    if (pending.length > 0) schedule(step);
  };
  return (seed) => {
    if (typeof seed !== 'object' || seed === null || !engine()) return;
    const idle = pending.length === 0;
    pending.push(...seedSlices(seed as Seed));
    if (idle && pending.length > 0) schedule(step);
  };
}
