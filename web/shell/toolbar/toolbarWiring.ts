// The toolbar's dispatchers over the page's real stores: the open
// dispatcher, the export dispatcher, the saves and the name nudge, built
// once and shared by the menus, the keyboard and the dialogs.
//
//   const { exports, open, save } = toolbarServices();
import { writable } from 'svelte/store';
import { saveProtectedDocument } from '../../document/files/documentFiles';
import { projectThumbnail } from '../../document/previews';
import { loadedEngine } from '../../engine/engine';
import { planProvider } from '../../engine/plan-provider';
import { clearFailure, reportFailure } from '../../editor/computeFailures';
import { jefStopNotice } from '../../formats/jefStopNotice';
import { machineFiles, type FormatsBinding, type MachineFiles } from '../../formats/machineFiles';
import { readOpenedFile } from '../bridge';
import { exportMachineFiles } from '../export/exportProgress';
import { markLoading } from '../frame/workState';
import { notify, notifyUnavailable } from '../frame/notify';
import { formatInteger, translate } from '../i18n';
import { createOpenDispatcher } from '../open/openDispatcher';
import { recentProjects } from '../open/recentProjects';
import { projectStore } from '../projectStore';
import { createExportDispatcher, type PendingHoop } from './exportDispatcher';
import { createNameNudge } from './nameNudge';
import { defaultPreview, saveProject } from './projectSave';

let files: MachineFiles | null = null;
const engineFiles = () => (files ??= machineFiles(loadedEngine() as unknown as FormatsBinding));

function build() {
  const store = projectStore();
  const current = () => {
    const s = store.get();
    return { project: s.project, tabId: s.activeTabId, filePath: s.filePath };
  };
  const pendingHoop = writable<PendingHoop | null>(null);
  const exports = createExportDispatcher({
    current,
    planForTab: (project, tabId) => planProvider().planForTab(project, tabId),
    storePlan: (tabId, project, plan) => void planProvider().storePlan(tabId, project, plan),
    files: engineFiles,
    thumbnail: projectThumbnail,
    jefNotice: (format, plan) => jefStopNotice.request(format, plan),
    exportFiles: exportMachineFiles,
    notify,
    translate,
    formatInteger,
    askHoop: (pending) => pendingHoop.set(pending),
    clearExportFailure: (tabId) => clearFailure(tabId, 'export'),
    recordExportFailure: (tabId, error) => reportFailure(tabId, 'export', error),
    hasIthObjects: (project) => project.objects.some((o) => o.visible && o.params.mode === 'ith'),
    unavailable: notifyUnavailable,
    now: () => new Date(),
  });
  const open = createOpenDispatcher({
    readFile: readOpenedFile,
    notify,
    translate,
    tabLimitReached: () => store.tabLimitReached(),
    tabIdForPath: (path) => store.tabIdForPath(path),
    switchTab: (tabId) => store.switchTab(tabId),
    openProject: (project, path) => store.openProjectInNewTab(project, path),
    addRecent: (project) => recentProjects.add(project),
    // Machine files and stitch documents open in stitch-file tabs, which this build does not have yet.
    openStitchFile: async () => notifyUnavailable(),
    importImage: () => notifyUnavailable(),
    importVector: () => notifyUnavailable(),
    markLoading,
  });
  const nudge = createNameNudge((name) => store.setDesignName(name));
  const save = (saveAs: boolean, name?: string) =>
    saveProject(
      {
        current,
        save: saveProtectedDocument,
        preview: defaultPreview,
        completeSave: (tabId, saved, final, path) => store.completeSave(tabId, saved, final, path),
        addRecent: (project) => recentProjects.add(project),
        notify,
        translate,
      },
      { saveAs, name },
    );
  return { store, exports, open, nudge, save, pendingHoop };
}

let services: ReturnType<typeof build> | null = null;

export function toolbarServices() {
  services ??= build();
  return services;
}
