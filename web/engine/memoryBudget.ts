// One memory budget per engine copy: every cached value of the page's engine
// (run caches inside the WebAssembly engine, GPU buffers, canvas slots,
// bitmaps) is registered here with an estimated size and a disposer, and the
// least recently used entries are dropped once the total passes the limit.
// Entries pinned to the active tab are kept first.
//
//   const budget = new MemoryBudget(budgetLimit(navigator));
//   budget.remember('plan:tab1', 'tab1', estimateSize(plan), () => cache.delete(plan));
//   budget.activate('tab1');

/** The tab of entries that belong to no tab (the engine's run caches). */
export const SHARED_TAB = '@shared';

const MiB = 1024 * 1024;

interface NavigatorLike {
  userAgent: string;
  maxTouchPoints?: number;
}

/** 128 MiB, or 64 MiB on tablets and phones (an iPad reports "Macintosh" with touch points). */
export function budgetLimit(nav: NavigatorLike): number {
  const ua = nav.userAgent;
  const small = /iPad|iPhone|Android/.test(ua) || (/Macintosh/.test(ua) && (nav.maxTouchPoints ?? 0) > 1);
  return (small ? 64 : 128) * MiB;
}

interface Entry {
  tab: string;
  bytes: number;
  pin: boolean;
  dispose: () => void;
}

export interface BudgetStats {
  activeBytes: number;
  inactiveBytes: number;
  entries: number;
  limit: number;
}

export class MemoryBudget {
  // Map iteration order is insertion order: oldest first.
  private readonly entries = new Map<string, Entry>();
  private active: string | undefined;

  constructor(readonly limit: number) {}

  /** (Re)inserts the entry as the most recent, then trims. */
  remember(key: string, tab: string, bytes: number, dispose: () => void, pin = true): void {
    this.entries.delete(key);
    this.entries.set(key, { tab, bytes, pin, dispose });
    this.trim();
  }

  touch(key: string): void {
    const e = this.entries.get(key);
    if (!e) return;
    this.entries.delete(key);
    this.entries.set(key, e);
  }

  /** Removes the entry without disposing of it. */
  forget(key: string): void {
    this.entries.delete(key);
  }

  /** Removes the entry and disposes of it. */
  dropEntry(key: string): void {
    const e = this.entries.get(key);
    if (!e) return;
    this.entries.delete(key);
    e.dispose();
  }

  activate(tab: string): void {
    this.active = tab;
    this.trim();
  }

  /** Drops every entry whose tab is neither shared nor listed. */
  retain(tabs: readonly string[]): void {
    for (const [key, e] of [...this.entries]) {
      if (e.tab !== SHARED_TAB && !tabs.includes(e.tab)) this.dropEntry(key);
    }
  }

  stats(): BudgetStats {
    let activeBytes = 0;
    let inactiveBytes = 0;
    for (const e of this.entries.values()) {
      if (this.keptForActiveTab(e)) activeBytes += e.bytes;
      else inactiveBytes += e.bytes;
    }
    return { activeBytes, inactiveBytes, entries: this.entries.size, limit: this.limit };
  }

  private keptForActiveTab(e: Entry): boolean {
    return this.active !== undefined && e.pin && e.tab === this.active;
  }

  private trim(): void {
    let total = 0;
    for (const e of this.entries.values()) if (!this.keptForActiveTab(e)) total += e.bytes;
    for (const [key, e] of [...this.entries]) {
      if (total <= this.limit) break;
      if (this.keptForActiveTab(e) || !this.entries.has(key)) continue;
      total -= e.bytes;
      this.dropEntry(key);
    }
  }
}

/**
 * The estimated size of a value in bytes: 2 per character of a string, 8 per
 * other scalar, width x height x 4 for a canvas, the byte length of a typed
 * array or buffer, 24 + 8 per element for a list, 80 per map entry, 96 for a
 * point {x, y}, 64 + its values for any other object. An object met twice
 * counts once; sizes are memoised per object.
 */
export function estimateSize(value: unknown): number {
  return sizeOf(value, new Set());
}

const memo = new WeakMap<object, number>();

function sizeOf(value: unknown, seen: Set<object>): number {
  if (typeof value === 'string') return 2 * value.length;
  if (typeof value !== 'object' || value === null) return 8;
  if (seen.has(value)) return 0;
  seen.add(value);
  const known = memo.get(value);
  if (known !== undefined) return known;
  const size = measure(value, seen);
  memo.set(value, size);
  return size;
}

function measure(value: object, seen: Set<object>): number {
  if (ArrayBuffer.isView(value) || value instanceof ArrayBuffer) return value.byteLength;
  const v = value as Record<string, unknown>;
  if (typeof v.width === 'number' && typeof v.height === 'number' && typeof v.getContext === 'function') {
    return v.width * v.height * 4;
  }
  if (Array.isArray(value)) {
    let size = 24 + 8 * value.length;
    for (const e of value) size += sizeOf(e, seen);
    return size;
  }
  if (value instanceof Map) return 80 * value.size;
  const keys = Object.keys(v);
  if (keys.length === 2 && typeof v.x === 'number' && typeof v.y === 'number') return 96;
  let size = 64;
  for (const k of keys) size += sizeOf(v[k], seen);
  return size;
}

/** The binding's side of a budget: what the engine's run caches call as they store and drop entries. */
interface CacheBudgetEngine {
  setCacheBudget(budget: { remember(name: string, bytes: number): void; forget(name: string): void }): void;
  dropCacheEntry(name: string): boolean;
}

/**
 * Registers the engine copy's run caches with the budget: each entry the
 * engine stores is remembered for the shared tab, and dropping it removes
 * it from the engine's cache.
 */
export function attachEngineCaches(engine: CacheBudgetEngine, budget: MemoryBudget): void {
  engine.setCacheBudget({
    remember: (name, bytes) => budget.remember(name, SHARED_TAB, bytes, () => void engine.dropCacheEntry(name)),
    forget: (name) => budget.forget(name),
  });
}
