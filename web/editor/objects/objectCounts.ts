// Stitch counts of design objects for the object list and the status bar:
// read from the shared count cache, and the missing ones asked of the stitch
// worker in one request per tab, whose answer fills the cache (and so every
// reader subscribed to it). A failed request is reported as the tab's
// "counts" failure; a retry asks again.
//
//   const counts = objectCounts();
//   counts.ensure(tabId, objects);              // asks for what the cache lacks
//   counts.countsOf(objects);                   // [1234, undefined, ...]
import type { DesignObject } from '../../document/model';
import { computeClient, type ComputeClient } from '../../stores/compute/computeClient';
import { countKey } from '../../stores/compute/countCache';
import { isJobCancelled, type JobHandle } from '../../stores/compute/jobQueue';
import { planProvider, type PlanProvider } from '../../stores/compute/planProvider';
import { settingsSnapshot, type SettingsSnapshot } from '../../stores/settings/settingsStore';
import { clearFailure, reportFailure } from '../computeFailures';

export interface ObjectCounts {
  countsOf(objects: readonly DesignObject[]): (number | undefined)[];
  /** Asks for the counts the cache lacks; an identical request still running is kept. */
  ensure(tabId: string, objects: readonly DesignObject[]): void;
  subscribe(listener: () => void): () => void;
}

export function createObjectCounts(
  cache: PlanProvider = planProvider(),
  compute: ComputeClient = computeClient(),
  snapshot: () => SettingsSnapshot = () => settingsSnapshot(),
): ObjectCounts {
  const running = new Map<string, { keys: string; handle: JobHandle<number[]> }>();
  return {
    countsOf(objects) {
      const snap = snapshot();
      return objects.map((o) => cache.cachedCount(countKey(o, snap)));
    },
    ensure(tabId, objects) {
      const snap = snapshot();
      const keys = objects.map((o) => countKey(o, snap));
      cache.setTabCountKeys(tabId, keys);
      const missing = objects.filter((_, i) => cache.cachedCount(keys[i]!) === undefined);
      const missingKeys = keys.filter((k) => cache.cachedCount(k) === undefined);
      const joined = missingKeys.join('\n');
      const before = running.get(tabId);
      if (before?.keys === joined) return;
      before?.handle.release();
      running.delete(tabId);
      if (missing.length === 0) return;
      const handle = compute.requestCounts(missing, `counts:${tabId}`, snap);
      running.set(tabId, { keys: joined, handle });
      handle.promise.then(
        (counts) => {
          if (running.get(tabId)?.handle !== handle) return;
          running.delete(tabId);
          clearFailure(tabId, 'counts');
          cache.storeCounts(tabId, missingKeys, counts);
        },
        (error) => {
          if (running.get(tabId)?.handle !== handle) return;
          running.delete(tabId);
          if (!isJobCancelled(error)) reportFailure(tabId, 'counts', error);
        },
      );
    },
    subscribe: (listener) => cache.subscribeCounts(listener),
  };
}

let instance: ObjectCounts | null = null;
export function objectCounts(): ObjectCounts {
  instance ??= createObjectCounts();
  return instance;
}

/** The sum of known counts, or null while any is unknown. */
export function summedCount(counts: readonly (number | undefined)[]): number | null {
  let sum = 0;
  for (const c of counts) {
    if (c === undefined) return null;
    sum += c;
  }
  return sum;
}
