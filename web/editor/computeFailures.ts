// Compute failures: what the editor's computations could not finish, kept
// per "<tab>|<scope>" so a panel that lost its computation can show why. A
// retry clears every failure and raises the retry counter, which every
// computation watches to run again.
//
//   reportFailure(tabId, 'canvas', error);
//   clearFailure(tabId, 'canvas');             // the next success
//   $computeRetries                             // re-run when it changes
import { derived, writable } from 'svelte/store';
import { toCalculationError, type CalculationStage } from '../engine/diagnostics';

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

/** Records the failure of a computation of the tab, with the stage it names. */
export function reportFailure(tabId: string, scope: FailureScope, error: unknown): void {
  const e = toCalculationError(error, STAGE_OF[scope]);
  const diagnostic = { ...(e.diagnostic ?? {}) } as Record<string, unknown>;
  const messageKey = typeof diagnostic.messageKey === 'string' ? diagnostic.messageKey : e.message;
  withMap((m) => (m.set(failureKey(tabId, scope), { tabId, scope, messageKey, diagnostic }), true));
}

export function clearFailure(tabId: string, scope: FailureScope): void {
  withMap((m) => m.delete(failureKey(tabId, scope)));
}

/** Drops the failures of tabs that are no longer open. */
export function dropClosedTabFailures(openTabIds: readonly string[]): void {
  withMap((m) => {
    let changed = false;
    for (const [k, f] of [...m]) if (!openTabIds.includes(f.tabId)) changed = m.delete(k) || changed;
    return changed;
  });
}

/** Clears every failure and raises the retry counter, which re-runs every computation. */
export function retryComputations(): void {
  store.update((s) => ({ byKey: new Map(), retry: s.retry + 1 }));
}

/** The tab's failures, in the order they were reported. */
export const failuresOfTab = (v: ComputeFailuresValue, tabId: string): ComputeFailure[] => [...v.byKey.values()].filter((f) => f.tabId === tabId);
