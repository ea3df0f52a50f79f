// Compute failures: what the editor's computations could not finish, kept
// per "<tab>|<scope>" so a panel that lost its computation can show why. A
// computation cancelled because newer work replaced it did not fail and is
// not kept. A retry clears every failure and raises the retry counter, which
// every computation watches to run again.
//
//   reportFailure(tabId, 'canvas', error);
//   clearFailure(tabId, 'canvas');             // the next success
//   clearFailuresOfReplacedDesigns(projectStore());   // a loaded design starts without the old one's
//   $computeRetries                             // re-run when it changes
import { derived, writable, type Readable } from 'svelte/store';
import { toCalculationError, type CalculationStage } from '../engine/diagnostics';
import { isJobCancelled } from '../stores/compute/jobQueue';

export const FAILURE_SCOPES = ['canvas', 'heat', 'preview-heat', 'check', 'counts', 'preview', 'footprints', 'export'] as const;
export type FailureScope = (typeof FAILURE_SCOPES)[number];

export interface ComputeFailure {
  readonly tabId: string;
  readonly scope: FailureScope;
  readonly messageKey: string;
  readonly diagnostic: Readonly<Record<string, unknown>>;
}

export interface ComputeFailuresValue {
  readonly byKey: ReadonlyMap<string, ComputeFailure>;
  readonly retry: number;
}

/** The step a failure of the scope names when the error names none. */
const STAGE_OF: Record<FailureScope, CalculationStage> = {
  canvas: 'canvas',
  heat: 'density',
  'preview-heat': 'density',
  check: 'check',
  counts: 'counts',
  preview: 'stitch-plan',
  footprints: 'footprints',
  export: 'export',
};

export const failureKey = (tabId: string, scope: FailureScope): string => `${tabId}|${scope}`;

const store = writable<ComputeFailuresValue>({ byKey: new Map(), retry: 0 });
export const computeFailures = { subscribe: store.subscribe };
/**
 * The retry counter alone, for computations to re-run on: it changes on a
 * retry only, where `computeFailures` changes on every report too, so a
 * computation that fails again at once would otherwise re-run without end.
 */
export const computeRetries = derived(store, (s) => s.retry);

const withMap = (edit: (m: Map<string, ComputeFailure>) => boolean) =>
  store.update((s) => {
    const m = new Map(s.byKey);
    return edit(m) ? { ...s, byKey: m } : s;
  });

/** Records the failure of a computation of the tab, with the stage it names; a cancellation is no failure. */
export function reportFailure(tabId: string, scope: FailureScope, error: unknown): void {
  if (isJobCancelled(error)) return;
  const e = toCalculationError(error, STAGE_OF[scope]);
  const diagnostic = { ...(e.diagnostic ?? {}) } as Record<string, unknown>;
  const messageKey = typeof diagnostic.messageKey === 'string' ? diagnostic.messageKey : e.message;
  withMap((m) => (m.set(failureKey(tabId, scope), { tabId, scope, messageKey, diagnostic }), true));
}

export function clearFailure(tabId: string, scope: FailureScope): void {
  withMap((m) => m.delete(failureKey(tabId, scope)));
}

const dropWhere = (drop: (f: ComputeFailure) => boolean) =>
  withMap((m) => {
    let changed = false;
    for (const [k, f] of [...m]) if (drop(f)) changed = m.delete(k) || changed;
    return changed;
  });

/**
 * Follows the project state: when another design is put in the active tab
 * (its fit request rises while the tab stays) the tab's failures go, as
 * they were the replaced design's. Told at once on every change, before any
 * computation of the new design can report. Answers the unsubscriber.
 */
export function clearFailuresOfReplacedDesigns(state: Readable<{ readonly activeTabId: string; readonly fitRequest: number }>): () => void {
  let last: { tab: string; fitRequest: number } | null = null;
  return state.subscribe(({ activeTabId, fitRequest }) => {
    if (last?.tab === activeTabId && last.fitRequest !== fitRequest) dropWhere((f) => f.tabId === activeTabId);
    last = { tab: activeTabId, fitRequest };
  });
}

/** Drops the failures of tabs that are no longer open. */
export const dropClosedTabFailures = (openTabIds: readonly string[]): void => dropWhere((f) => !openTabIds.includes(f.tabId));

/** Clears every failure and raises the retry counter, which re-runs every computation. */
export function retryComputations(): void {
  store.update((s) => ({ byKey: new Map(), retry: s.retry + 1 }));
}

/** The tab's failures, in the order they were reported. */
export const failuresOfTab = (v: ComputeFailuresValue, tabId: string): ComputeFailure[] => [...v.byKey.values()].filter((f) => f.tabId === tabId);
