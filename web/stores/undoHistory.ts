// The undo history of a project tab: a list of whole project values, oldest
// first, bounded both by its number of steps and by the memory its steps
// hold. Structural sharing makes most steps cheap, but a whole-design move
// gives every step its own copy of every outline, and a hundred of those
// would bring the page's process down; so past the memory budget the oldest
// steps go, never the newest, and never so many that fewer than
// MIN_KEPT_STEPS remain.
//
// A step's memory is what it holds that its newer neighbour (the next step,
// or the project shown) does not share: exactly what dropping it frees once
// the steps before it are gone. It is an estimate of the records' size,
// computed once per pair of neighbours and cached.
//
//   past = pushStep(past, before, next);     // after a commit from `before` to `next`
//   historyBytes(past, present);             // what the steps hold beyond the present
import type { Project } from '../document/model';
import { PackedPath } from '../document/model/packedPath';

export const MAX_UNDO_STEPS = 100;
/** Steps the memory budget never drops below. */
export const MIN_KEPT_STEPS = 10;
/** The memory the undo steps of one tab may hold beyond its present project. */
export const HISTORY_BUDGET_BYTES = 256 * 1024 * 1024;

export interface HistoryLimits {
  readonly maxSteps: number;
  readonly minKept: number;
  readonly budgetBytes: number;
}

export const HISTORY_LIMITS: HistoryLimits = { maxSteps: MAX_UNDO_STEPS, minKept: MIN_KEPT_STEPS, budgetBytes: HISTORY_BUDGET_BYTES };

/**
 * The history with `step` appended as its newest step, `present` being the
 * project now shown. The oldest steps are dropped beyond the step limit, then
 * while the steps hold more than the budget (keeping at least `minKept`).
 */
export function pushStep(past: readonly Project[], step: Project, present: Project, limits: HistoryLimits = HISTORY_LIMITS): readonly Project[] {
  const steps = [...past, step];
  let first = Math.max(0, steps.length - limits.maxSteps);
  const costs = steps.map((s, i) => (i < first ? 0 : stepBytes(s, steps[i + 1] ?? present)));
  let total = costs.reduce((sum, c) => sum + c, 0);
  while (total > limits.budgetBytes && steps.length - first > limits.minKept) total -= costs[first++]!;
  return first === 0 ? steps : steps.slice(first);
}

/** The memory the steps hold beyond the present project. */
export function historyBytes(past: readonly Project[], present: Project): number {
  let total = 0;
  for (let i = 0; i < past.length; i++) total += stepBytes(past[i]!, past[i + 1] ?? present);
  return total;
}

// Per step, per newer neighbour. Both keys are held weakly: a cache entry
// that held its newer project would chain every later project to the first
// one that stays alive (the saved one) and keep them all.
const costCache = new WeakMap<Project, WeakMap<Project, number>>();

/** What `step` holds that `newer` does not share, cached for this pair. */
export function stepBytes(step: Project, newer: Project): number {
  let byNewer = costCache.get(step);
  if (!byNewer) costCache.set(step, (byNewer = new WeakMap()));
  let bytes = byNewer.get(newer);
  if (bytes === undefined) byNewer.set(newer, (bytes = retainedBytes(step, newer)));
  return bytes;
}

// Rough sizes of a page's records: a header per record, a slot per field or
// element, the payload of texts and typed arrays.
const RECORD_BYTES = 24;
const SLOT_BYTES = 8;
const TEXT_BYTES = 16;
const VIEW_BYTES = 64;

/**
 * The estimated size of the records reachable from `value` that `counterpart`
 * (the same place in the newer value) does not share. Records are matched
 * by field name; list items by identity first, then by `id`, then by place.
 */
export function retainedBytes(value: unknown, counterpart: unknown): number {
  if (value === counterpart) return 0;
  if (typeof value === 'string') return TEXT_BYTES + 2 * value.length;
  if (typeof value !== 'object' || value === null) return 0;
  if (value instanceof PackedPath) return RECORD_BYTES + retainedBytes(value.flat, counterpart instanceof PackedPath ? counterpart.flat : null);
  // Views of one buffer hold different numbers unless they are the same view.
  if (ArrayBuffer.isView(value)) return VIEW_BYTES + value.byteLength;
  if (Array.isArray(value)) return RECORD_BYTES + SLOT_BYTES * value.length + listBytes(value, Array.isArray(counterpart) ? counterpart : []);
  // A packed path shares nothing with a record path, and reading its records would build them.
  const other = typeof counterpart === 'object' && counterpart !== null && !(counterpart instanceof PackedPath) ? (counterpart as Record<string, unknown>) : {};
  let bytes = RECORD_BYTES;
  for (const [key, field] of Object.entries(value)) bytes += SLOT_BYTES + retainedBytes(field, other[key]);
  return bytes;
}

function listBytes(items: readonly unknown[], others: readonly unknown[]): number {
  const shared = new Set(others);
  let byId: Map<unknown, unknown> | null = null;
  let bytes = 0;
  for (let i = 0; i < items.length; i++) {
    const item = items[i];
    if (shared.has(item)) continue;
    const id = typeof item === 'object' && item !== null ? (item as { id?: unknown }).id : undefined;
    if (typeof id === 'string') {
      byId ??= new Map(others.map((o) => [typeof o === 'object' && o !== null ? (o as { id?: unknown }).id : undefined, o]));
      bytes += retainedBytes(item, byId.get(id));
    } else bytes += retainedBytes(item, others[i]);
  }
  return bytes;
}
