// The core every section of the project store's actions shares: the one
// state value and its reactive store, the commit step, refusals and the
// symmetry guard. The sections (symmetry, clipboard, objects, generators,
// transforms, selection, design, documents) are functions of this core, and
// `createProjectStore` joins them into one store.
//
//   const core = createStoreCore(options);
//   core.commit(next, { selection: [id] });   // one undo step, subscribers told once
import { writable, type Readable } from 'svelte/store';
import { symmetryErrorKey } from '../../document/derivedRules';
import { newProject, type DesignObject, type Project } from '../../document/model';
import type { RunningParams } from '../../document/model/params';
import { commitProject, type CommitOptions } from './commitProject';
import { initialProjectState, type ProjectState } from './projectState';
import type { Settings } from '../settings/defaults';
import { settingsStore } from '../settings/settingsStore';
import { HISTORY_LIMITS, type HistoryLimits } from '../undoHistory';

export interface ProjectStoreOptions {
  /** The settings new designs and new objects take their defaults from. */
  readonly settings?: () => Settings;
  /** How many stitch-file tabs are open (they count against the tab limit and keep the store open without project tabs). */
  readonly stitchTabCount?: () => number;
  /** The undo history's bounds (steps, memory); the page keeps the defaults. */
  readonly historyLimits?: HistoryLimits;
}

/** What a document operation answers: a refusal key, nothing to do, or a project with its selection. */
export type Outcome = { project: Project; selection: readonly string[] } | { refused: string } | null;

export interface StoreCore {
  readonly state: ProjectState;
  readonly store: Readable<ProjectState>;
  readonly limits: HistoryLimits;
  /** Replaces the state and notifies, unless the action found nothing to do. */
  set(next: ProjectState): void;
  /** Runs the commit step on the candidate project (nothing for null). */
  commit(next: Project | null, options?: CommitOptions): void;
  /** Sets `symmetryError` and changes nothing else. */
  refuse(key: string): void;
  /** Applies an operation's outcome; answers whether the project changed. */
  apply(outcome: Outcome): boolean;
  /** Runs a symmetry rule; its refusal sets `symmetryError` and changes nothing else. */
  guarded(work: () => void): void;
  project(): Project;
  /** The selected objects that are not locked. */
  editable(): DesignObject[];
  settings(): Settings;
  running(): RunningParams;
  newDesign(): Project;
  stitchTabs(): number;
}

export function createStoreCore(options: ProjectStoreOptions): StoreCore {
  const settings = options.settings ?? (() => settingsStore().current());
  const stitchTabs = options.stitchTabCount ?? (() => 0);
  const limits = options.historyLimits ?? HISTORY_LIMITS;
  const newDesign = () => newProject(settings());

  let state: ProjectState = initialProjectState(newDesign());
  const store = writable(state);

  const core: StoreCore = {
    get state() {
      return state;
    },
    store: { subscribe: store.subscribe },
    limits,
    set(next) {
      if (next === state) return;
      state = next;
      store.set(state);
    },
    commit(next, opts = {}) {
      if (next) core.set(commitProject(state, next, { limits, ...opts }));
    },
    refuse: (key) => core.set({ ...state, symmetryError: key }),
    apply(outcome) {
      if (!outcome) return false;
      if ('refused' in outcome) {
        core.refuse(outcome.refused);
        return false;
      }
      const before = state;
      core.commit(outcome.project, { selection: outcome.selection });
      return state !== before && state.project !== before.project;
    },
    guarded(work) {
      try {
        work();
      } catch (error) {
        const key = symmetryErrorKey(error);
        if (!key) throw error;
        core.refuse(key);
      }
    },
    project: () => state.project,
    editable() {
      const ids = new Set(state.selection);
      return state.project.objects.filter((o) => ids.has(o.id) && !o.locked);
    },
    settings,
    running: () => settings().running as unknown as RunningParams,
    newDesign,
    stitchTabs,
  };
  return core;
}
