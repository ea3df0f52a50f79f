// Start-up of session recovery, as the application frame runs it before the
// editor shows: begin the recovery generation, bring back the project and
// stitch tabs of the last session, carry older local-storage data into the
// native slots, warm the satin styles of the active design, then start both
// session writers.
//
//   const stop = startSessionRecovery({
//     onReady: (restored) => restored && toast('project.restored'),
//     onFailure: () => showRetry(),
//     onWarning: (level) => toast(level === 'failed' ? 'project.autosaveFailed' : 'project.autosavePartial'),
//   });
import type { DesignObject } from '../../document/model';
import type { JobHandle } from '../compute/jobQueue';
import { restoreProjectSession, startProjectAutosave, type DegradeLevel, type ProjectSessionStore } from './projectSession';
import { recoveryStorage as pageRecoveryStorage, type RecoveryStorage } from './recoveryStorage';
import { restoreStitchSession, startStitchAutosave, type StitchSessionStore } from './stitchSession';

export interface SessionRecoveryCallbacks {
  readonly onReady: (restored: boolean) => void;
  readonly onFailure: (error: Error) => void;
  readonly onWarning: (level: DegradeLevel) => void;
}

export interface SessionRecoveryServices {
  readonly projects: ProjectSessionStore;
  /** The stitch-file store, when the page has one. */
  readonly stitches?: StitchSessionStore | null;
  readonly storage?: RecoveryStorage;
  /** The satin styles of the objects, one answer per object. */
  readonly requestSatinStyles?: (objects: readonly DesignObject[]) => JobHandle<unknown[]>;
  /** Runs the function after the next two animation frames; answers the cancel function. */
  readonly afterTwoFrames?: (run: () => void) => () => void;
}

function twoAnimationFrames(run: () => void): () => void {
  if (typeof requestAnimationFrame !== 'function') {
    const timer = setTimeout(run, 0);
    return () => clearTimeout(timer);
  }
  let frame = requestAnimationFrame(() => {
    frame = requestAnimationFrame(run);
  });
  return () => cancelAnimationFrame(frame);
}

/** Each restore runs once per page: a retry after a later failure must not open the tabs twice. */
const restoredOnce = new WeakMap<object, boolean>();

function once(store: object, restore: () => boolean): boolean {
  if (restoredOnce.has(store)) return false;
  restoredOnce.set(store, true);
  return restore();
}

const satinObjects = (services: SessionRecoveryServices): DesignObject[] =>
  services.projects.get().project.objects.filter((o) => o.visible && o.params.mode === 'satin');

export function startSessionRecovery(callbacks: SessionRecoveryCallbacks, services: SessionRecoveryServices): () => void {
  const storage = services.storage ?? pageRecoveryStorage();
  let stopped = false;
  let satinJob: JobHandle<unknown[]> | null = null;
  let writers: { stop(): unknown }[] = [];

  const run = async () => {
    await storage.beginRecovery(() => {
      if (!stopped) callbacks.onWarning('failed');
    });
    if (stopped) return;
    const restored = once(services.projects, () => restoreProjectSession(services.projects, storage));
    const stitches = services.stitches ?? null;
    if (stitches) once(stitches, () => restoreStitchSession(stitches, storage));
    await storage.migrateLegacySlots();
    if (stopped) return;
    const satin = satinObjects(services);
    const stitchTabActive = stitches !== null && stitches.get().activeId !== null;
    if (!stitchTabActive && satin.length > 0 && services.requestSatinStyles) {
      // The job seeds the engine's satin-style cache as it answers.
      satinJob = services.requestSatinStyles(satin);
      const styles = await satinJob.promise.finally(() => {
        satinJob?.release();
        satinJob = null;
      });
      if (stopped) return;
      if (!Array.isArray(styles) || styles.length !== satin.length) throw new Error('incomplete satin styles');
    }
    writers = [startProjectAutosave(services.projects, storage, (level) => !stopped && callbacks.onWarning(level))];
    if (stitches) writers.push(startStitchAutosave(stitches, storage));
    callbacks.onReady(restored);
  };

  const cancelFrames = (services.afterTwoFrames ?? twoAnimationFrames)(() => {
    run().catch((error: unknown) => {
      if (!stopped) callbacks.onFailure(error instanceof Error ? error : new Error(String(error)));
    });
  });

  return () => {
    stopped = true;
    cancelFrames();
    satinJob?.release();
    for (const writer of writers) writer.stop();
    writers = [];
  };
}
