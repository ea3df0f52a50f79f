// The spread and linear arrangement sessions: one at a time, started from the
// selection, previewed live and committed once through the project store.
// The session ends when the project, the selection, the tab or the tool
// changes, or a stitch-file tab opens; starting one ends the other.
//
//   arrangement.startSpread(store.get());
//   arrangement.setPercent(40);          // the canvas previews the deltas
//   store.spreadObjects(arrangement.get()!.percent);
import { writable } from 'svelte/store';
import type { Point, Project } from '../../document/model';
import { linearLayout, linearSelection, MAX_COPIED_OBJECTS, type LinearOptions } from '../../document/edits/duplication';
import { spreadOffsets, spreadPlan, type SpreadPlan } from '../../document/edits/spread';
import { objectBounds } from '../../document/paths/paths';
import { whenStitchTabOpens } from '../../stores/stitchFile/stitchTabOpens';

/** What the session was started on: it ends when any of these changes. */
interface Origin {
  readonly project: Project;
  readonly selection: readonly string[];
  readonly tabId: string;
  readonly tool: string;
}

export interface SpreadSession extends Origin {
  readonly kind: 'spread';
  readonly plan: SpreadPlan;
  readonly percent: number;
}

export interface LinearSession extends Origin {
  readonly kind: 'linear';
  readonly grid: LinearOptions;
}

export type ArrangementSession = SpreadSession | LinearSession;

export interface StatusLine {
  readonly key: string;
  readonly values?: Readonly<Record<string, string | number>>;
}

const MAX_SPREAD = 500;

/** The spread's status lines and whether its amount can move. */
export function spreadStatus(plan: SpreadPlan): { lines: StatusLine[]; movable: boolean } {
  const lines: StatusLine[] = [];
  const centres = new Set(plan.units.map((u) => `${((u.bounds.minX + u.bounds.maxX) / 2).toFixed(6)},${((u.bounds.minY + u.bounds.maxY) / 2).toFixed(6)}`));
  let movable = false;
  if (plan.units.length < 2) lines.push({ key: 'spread.tooFew' });
  else if (centres.size < 2) lines.push({ key: 'spread.coincident' });
  else if (plan.maxPercent === 0) lines.push({ key: 'spread.positionLimit' });
  else {
    movable = true;
    lines.push({ key: 'spread.units', values: { n: plan.units.length } });
  }
  if (plan.skipped.length > 0) lines.push({ key: 'spread.skipped', values: { names: plan.skipped.map((u) => u.name).join(', ') } });
  if (movable && plan.maxPercent < MAX_SPREAD) lines.push({ key: 'spread.limit', values: { n: plan.maxPercent } });
  return { lines, movable };
}

/** The spread preview's offset per object id at the session's amount. */
export const spreadDeltas = (s: SpreadSession): ReadonlyMap<string, Point> => spreadOffsets(s.plan, s.percent).deltas;

export interface LinearPreview {
  /** The offsets of every cell after the first. */
  readonly cells: readonly Point[];
  readonly ids: readonly string[];
  readonly status: StatusLine;
  readonly canApply: boolean;
}

/** The linear layout of the session's selection: the copies' cells and the summary, or the limit when it cannot be laid out. */
export function linearPreview(s: LinearSession, quarterTurns: number): LinearPreview {
  const objects = linearSelection(s.project.objects, s.selection);
  const ids = objects.map((o) => o.id);
  const layout = objects.length > 0 ? linearLayout(objectBounds(objects), s.grid, quarterTurns) : null;
  const cellsAsked = s.grid.countX * s.grid.countY;
  const limit = Math.max(1, Math.floor(MAX_COPIED_OBJECTS / Math.max(1, objects.length)) + 1);
  if (!layout || (layout.cells.length - 1) * objects.length > MAX_COPIED_OBJECTS) {
    return { cells: [], ids, status: { key: 'linear.limit', values: { n: Math.min(limit, 500) } }, canApply: false };
  }
  return {
    cells: layout.cells.slice(1),
    ids,
    status: { key: 'linear.summary', values: { n: cellsAsked, w: layout.widthMm.toFixed(1), h: layout.heightMm.toFixed(1) } },
    canApply: layout.cells.length >= 2,
  };
}

export interface ArrangementOptions {
  /** Calls `end` when a stitch-file tab becomes active; answers the function that stops watching. */
  readonly watchStitchTabs?: (end: () => void) => () => void;
}

export function createArrangement(options: ArrangementOptions = {}) {
  const store = writable<ArrangementSession | null>(null);
  let current: ArrangementSession | null = null;
  let stopWatching: (() => void) | null = null;
  const set = (s: ArrangementSession | null) => {
    if (s === null || current === null) {
      stopWatching?.();
      stopWatching = s === null ? null : (options.watchStitchTabs?.(() => set(null)) ?? null);
    }
    current = s;
    store.set(s);
  };
  const origin = (st: { project: Project; selection: readonly string[]; activeTabId: string; activeTool: string }): Origin => ({
    project: st.project,
    selection: st.selection,
    tabId: st.activeTabId,
    tool: st.activeTool,
  });
  return {
    subscribe: store.subscribe,
    get: () => current,
    startSpread(st: Parameters<typeof origin>[0]) {
      set({ kind: 'spread', ...origin(st), plan: spreadPlan(st.project, st.selection), percent: 0 });
    },
    startLinear(st: Parameters<typeof origin>[0]) {
      set({ kind: 'linear', ...origin(st), grid: { countX: 2, countY: 1, gapX: 0, gapY: 0 } });
    },
    setPercent(percent: number) {
      if (current?.kind !== 'spread') return;
      set({ ...current, percent: Math.min(current.plan.maxPercent, Math.max(0, Math.round(Number.isFinite(percent) ? percent : 0))) });
    },
    setGrid(p: Partial<LinearOptions>) {
      if (current?.kind === 'linear') set({ ...current, grid: { ...current.grid, ...p } });
    },
    /** Ends the session when what it was started on has changed. */
    follow(st: Parameters<typeof origin>[0]) {
      const c = current;
      if (c && (c.project !== st.project || c.selection !== st.selection || c.tabId !== st.activeTabId || c.tool !== st.activeTool)) set(null);
    },
    end: () => set(null),
  };
}

export type Arrangement = ReturnType<typeof createArrangement>;

/** The page's one arrangement session. */
export const arrangement: Arrangement = createArrangement({ watchStitchTabs: whenStitchTabOpens });
