// The project store: the page's single source of truth for the open vector
// projects. One small reactive store holds the active tab's project with its
// selection and undo history, the sleeping tabs, and the clipboards shared by
// all tabs. Every edit is one named action; every action that changes the
// project runs the commit step and pushes exactly one undo step. State is
// replaced, never mutated, and subscribers are told synchronously; an action
// that finds nothing to do leaves the state (and the subscribers) alone.
//
// The actions live in one module per section (projectStoreSymmetry.ts,
// projectStoreObjects.ts, ...), each a function of the shared core.
//
//   const store = createProjectStore();
//   store.translateSelection(2, 0);
//   store.undo();
//   store.isDirty();   // false: undo restored the saved value
import { findObject } from '../../document/projectRecords';
import { clipboardActions } from './projectStoreClipboard';
import { createStoreCore, type ProjectStoreOptions } from './projectStoreCore';
import { designActions } from './projectStoreDesign';
import { documentActions } from './projectStoreDocuments';
import { generatorActions } from './projectStoreGenerators';
import { objectActions } from './projectStoreObjects';
import { selectionActions } from './projectStoreSelection';
import { symmetryActions } from './projectStoreSymmetry';
import { transformActions } from './projectStoreTransforms';
import { stitchFileStore } from '../stitchFile/stitchFileStore';
import type { ProjectState } from './projectState';

export type { ProjectStoreOptions } from './projectStoreCore';
export type { ProjectState } from './projectState';

export { DEFAULT_COMPENSATION } from './projectStoreDesign';

export type ProjectStore = ReturnType<typeof createProjectStore>;

export function createProjectStore(options: ProjectStoreOptions = {}) {
  const core = createStoreCore(options);
  return {
    subscribe: core.store.subscribe,
    /** The current state (for code outside components). */
    get: () => core.state,
    ...symmetryActions(core),
    ...clipboardActions(core),
    ...objectActions(core),
    ...generatorActions(core),
    ...transformActions(core),
    ...selectionActions(core),
    ...designActions(core),
    ...documentActions(core),
  };
}

let instance: ProjectStore | null = null;

/** The page's project store, created on first use with the page's settings; stitch-file tabs count against its tab limit. */
export function projectStore(): ProjectStore {
  instance ??= createProjectStore({ stitchTabCount: () => stitchFileStore().tabCount() });
  return instance;
}

/** The ids a click selects: the object alone with `single`, else its whole group (when it has more than one visible member). */
export function clickSelection(state: Pick<ProjectState, 'project'>, id: string, single: boolean): string[] {
  const o = findObject(state.project, id);
  if (!o) return [];
  if (single || !o.groupId) return [id];
  const group = state.project.objects.filter((x) => x.groupId === o.groupId);
  return group.filter((x) => x.visible).length <= 1 ? [id] : group.map((x) => x.id);
}

/** Every object listed or sharing a group with a listed object, in list order. */
export function expandToGroups(state: Pick<ProjectState, 'project'>, ids: readonly string[]): string[] {
  const listed = new Set(ids);
  const groups = new Set(state.project.objects.filter((o) => listed.has(o.id) && o.groupId).map((o) => o.groupId!));
  return state.project.objects.filter((o) => listed.has(o.id) || (o.groupId !== undefined && groups.has(o.groupId))).map((o) => o.id);
}
