// The project store's document and tab actions: loading, saving, opening,
// switching, closing and restoring tabs, undo and redo, and the queries the
// tab bar and the toolbar ask.
import { derivedRules } from '../../document/derivedRules';
import { devFreeze, type Project } from '../../document/model';
import { deepCopy } from '../../document/projectRecords';
import { commitProject } from './commitProject';
import { isDocumentReference } from '../../platform/documentReference';
import {
  activateTab,
  closeTabIn,
  freshSession,
  isDirtySession,
  MAX_TABS,
  openTab,
  sessionOf,
  tabIdForPath,
  withSession,
  type ProjectState,
} from './projectState';
import type { StoreCore } from './projectStoreCore';
import { pushStep } from '../undoHistory';
import { randomUuid } from '../../platform/uuid';

export function documentActions(core: StoreCore) {
  const actions = {
    loadProject(p: Project) {
      const loaded = devFreeze(derivedRules().normalizeIth(deepCopy(p)));
      const next = commitProject(core.state, loaded, { selection: [], rememberColors: false, trackRotations: false, limits: core.limits });
      if (next.project === core.state.project) return;
      core.set({ ...next, savedRef: next.project, imageSelected: false, fitRequest: next.fitRequest + 1 });
    },
    markSaved() {
      if (core.state.savedRef !== core.state.project) core.set({ ...core.state, savedRef: core.state.project });
    },
    completeSave(tabId: string, saved: Project, final: Project, path: string) {
      const session = sessionOf(core.state, tabId);
      if (!session) return;
      let next = { ...session, filePath: path };
      if (session.project === saved) {
        const renamed = final.designName !== saved.designName;
        next = { ...next, project: final, savedRef: final, ...(renamed && { past: pushStep(session.past, saved, final, core.limits), future: [] }) };
      } else next = { ...next, savedRef: final };
      core.set(withSession(core.state, tabId, next));
    },
    setFilePath(path: string | null) {
      if (core.state.activeTabId !== '' && path !== core.state.filePath) core.set({ ...core.state, filePath: path });
    },
    newTab: () => core.set(openTab(core.state, freshSession(devFreeze(core.newDesign())))),
    openProjectInNewTab(p: Project, path: string | null = null, tabId: string = randomUuid()) {
      if (core.state.tabs.includes(tabId)) return;
      const opened = openTab(core.state, freshSession(devFreeze(deepCopy(p)), path), tabId);
      core.set({ ...opened, fitRequest: opened.fitRequest + 1 });
    },
    switchTab: (tabId: string) => core.set(activateTab(core.state, tabId)),
    closeTab: (tabId: string) => core.set(closeTabIn(core.state, tabId, core.stitchTabs() > 0)),
    /**
     * Used when a file was deleted: a clean tab showing it closes (or, as the
     * only tab, starts over with a new design); a dirty tab keeps its edits
     * and only forgets the path.
     */
    closeTabForPath(path: string) {
      const tabId = tabIdForPath(core.state, path);
      if (!tabId) return;
      const session = sessionOf(core.state, tabId)!;
      if (isDirtySession(session)) return core.set(withSession(core.state, tabId, { ...session, filePath: null }));
      if (core.state.tabs.length === 1 && core.stitchTabs() === 0) return core.set(withSession(core.state, tabId, freshSession(devFreeze(core.newDesign()))));
      core.set(closeTabIn(core.state, tabId, core.stitchTabs() > 0));
    },
    reorderTab(tabId: string, beforeId: string | null) {
      const tabs = core.state.tabs;
      if (!tabs.includes(tabId) || tabId === beforeId || (beforeId !== null && !tabs.includes(beforeId))) return;
      const rest = tabs.filter((t) => t !== tabId);
      const at = beforeId === null ? rest.length : rest.indexOf(beforeId);
      const next = [...rest.slice(0, at), tabId, ...rest.slice(at)];
      if (!next.every((t, i) => t === tabs[i])) core.set({ ...core.state, tabs: next });
    },
    restoreSession(entries: readonly { id: string; project: Project; filePath: string | null }[], activeId?: string) {
      const fresh = entries.filter((e) => !core.state.tabs.includes(e.id));
      if (fresh.length === 0) return;
      const pristine =
        core.state.tabs.length === 1 &&
        core.state.activeTabId === core.state.tabs[0] &&
        Object.keys(core.state.sessions).length === 0 &&
        core.state.project.objects.length === 0 &&
        !core.state.project.image &&
        core.state.past.length === 0;
      let next: ProjectState = pristine ? { ...core.state, tabs: [], activeTabId: '', sessions: {} } : core.state;
      for (const e of fresh) {
        const path = e.filePath && isDocumentReference(e.filePath) ? e.filePath : null;
        next = openTab(next, freshSession(devFreeze(deepCopy(e.project)), path), e.id);
      }
      const target = activeId !== undefined && fresh.some((e) => e.id === activeId) ? activeId : fresh[0]!.id;
      core.set(activateTab(next, target));
    },
    undo() {
      const last = core.state.past.at(-1);
      if (!last) return;
      const exists = new Set(last.objects.map((o) => o.id));
      core.set({
        ...core.state,
        project: last,
        past: core.state.past.slice(0, -1),
        future: [...core.state.future, core.state.project],
        selection: core.state.selection.filter((id) => exists.has(id)),
      });
    },
    redo() {
      const next = core.state.future.at(-1);
      if (!next) return;
      const exists = new Set(next.objects.map((o) => o.id));
      core.set({
        ...core.state,
        project: next,
        future: core.state.future.slice(0, -1),
        past: pushStep(core.state.past, core.state.project, next, core.limits),
        selection: core.state.selection.filter((id) => exists.has(id)),
      });
    },

    isDirty: () => core.state.activeTabId !== '' && isDirtySession(core.state),
    anyDirty: () => actions.isDirty() || Object.values(core.state.sessions).some(isDirtySession),
    tabInfo: () =>
      core.state.tabs.map((id) => {
        const s = sessionOf(core.state, id)!;
        return { id, name: s.project.designName, dirty: isDirtySession(s) };
      }),
    tabIdForPath: (path: string) => tabIdForPath(core.state, path),
    canUndo: () => core.state.past.length > 0,
    canRedo: () => core.state.future.length > 0,
    /** Whether opening another tab of either kind would pass the limit. */
    tabLimitReached: () => core.state.tabs.length + core.stitchTabs() >= MAX_TABS,
  };
  return actions;
}
