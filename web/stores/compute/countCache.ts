// Stitch counts per design object for the object list, shared by all tabs.
// A count is keyed by the identities of the object's path, params and
// pattern pose, its colour and the settings snapshot, so an edit of any of
// them asks for a new count; each tab names the keys it uses, and counts no
// tab uses are dropped.
//
//   const key = countKey(object, snap);
//   counts.cachedCount(key) ?? request(key);
//   counts.storeCounts(tabId, [key], [1234]);
//   const stop = counts.subscribeCounts(() => redraw(counts.countsVersion()));
import type { DesignObject } from '../../document/model';
import { snapshotKey, type SettingsSnapshot } from '../settings/settingsStore';
import { objectIdentity as id } from '../../engine/objectIdentity';

export function countKey(o: Pick<DesignObject, 'path' | 'params' | 'patternPose' | 'colorId'>, snap: SettingsSnapshot): string {
  return [id(o.path), id(o.params), o.patternPose ? id(o.patternPose) : '-', o.colorId, snapshotKey(snap)].join('|');
}

export interface CountCache {
  cachedCount(key: string): number | undefined;
  storeCounts(tabId: string, keys: readonly string[], counts: readonly number[]): void;
  /** Replaces the keys the tab uses, then drops counts no tab uses. */
  setTabCountKeys(tabId: string, keys: readonly string[]): void;
  /** Forgets the tabs not listed and every count no remaining tab uses. */
  pruneCounts(openTabIds: readonly string[]): void;
  subscribeCounts(listener: () => void): () => void;
  countsVersion(): number;
}

export function createCountCache(): CountCache {
  const counts = new Map<string, number>();
  const keysOfTab = new Map<string, Set<string>>();
  const listeners = new Set<() => void>();
  let version = 0;
  const changed = () => {
    version += 1;
    for (const l of [...listeners]) l();
  };

  const prune = (openTabIds: readonly string[]) => {
    for (const tab of [...keysOfTab.keys()]) if (!openTabIds.includes(tab)) keysOfTab.delete(tab);
    const used = new Set<string>();
    for (const keys of keysOfTab.values()) for (const k of keys) used.add(k);
    let dropped = false;
    for (const k of [...counts.keys()]) {
      if (used.has(k)) continue;
      counts.delete(k);
      dropped = true;
    }
    if (dropped) changed();
  };

  return {
    cachedCount: (key) => counts.get(key),
    storeCounts(tabId, keys, values) {
      const tabKeys = keysOfTab.get(tabId) ?? new Set<string>();
      keysOfTab.set(tabId, tabKeys);
      let any = false;
      keys.forEach((k, i) => {
        tabKeys.add(k);
        const v = values[i];
        if (v === undefined || counts.get(k) === v) return;
        counts.set(k, v);
        any = true;
      });
      if (any) changed();
    },
    setTabCountKeys(tabId, keys) {
      keysOfTab.set(tabId, new Set(keys));
      prune([...keysOfTab.keys()]);
    },
    pruneCounts: prune,
    subscribeCounts(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    countsVersion: () => version,
  };
}
