// The toolbar's dispatchers over the page's real stores: the open
// dispatcher, the export dispatcher, the saves and the name nudge, built
// once and shared by the menus, the keyboard and the dialogs. Machine files
// and stitch documents open in stitch-file tabs, which save and export
// through their own actions.
//
//   const { exports, open, save, stitch } = toolbarServices();
import { get, writable } from 'svelte/store';
import { decodeDocumentBytes, saveProtectedDocument } from '../../document/files/documentFiles';
import { projectThumbnail, stitchPreview, stitchThumbnail, THUMBNAIL_SIZE } from '../../document/previews';
import { createStitchFileActions } from '../../formats/stitchFiles';
import { placedStitches, type StitchBlock } from '../../document/stitchFiles/stitchBlocks';
import { computeClient } from '../../stores/compute/computeClient';
import { loadedEngine } from '../../engine/engine';
import { frameProjects, plannedFrames } from '../../engine/multiHoop';
import type { JobHandle } from '../../stores/compute/jobQueue';
import { planProvider } from '../../stores/compute/planProvider';
import { clearFailure, reportFailure } from '../../editor/computeFailures';
import { multiHoopPlanning, viewState } from '../../editor/view/viewState';
import { jefStopNotice } from '../../formats/jefStopNotice';
import { machineFiles, type FormatsBinding, type MachineFiles } from '../../formats/machineFiles';
import { readOpenedFile } from '../../platform/bridge';
import { exportMachineFiles, saveBlobFile, setExportPhase } from '../../stores/exportProgress';
import { markLoading } from '../frame/workState';
import { showExportLocation } from '../frame/exportLocation';
import { fontLicenseNotice } from '../../stores/notices/noticeController';
import { notify } from '../../stores/notices/notify';
import { formatInteger, translate } from '../../platform/i18n';
import { createOpenDispatcher } from '../open/openDispatcher';
import { recentProjects } from '../open/recentProjects';
import { projectStore } from '../../stores/project/projectStore';
import { stitchFileStore } from '../../stores/stitchFile/stitchFileStore';
import { createExportDispatcher, type IthPackage, type PendingHoop } from './exportDispatcher';
import { createNameNudge } from './nameNudge';
import { createVectorImport, type VectorKind } from '../../import/vectorImport';
import { isPictureFile, pictureErrorKey } from '../../import/pictureFiles';
import { chooseImportFile } from '../../platform/filePicker';
import { timestampedFileName } from '../../platform/fileNames';
import { outlineDxf, outlineSvg } from '../../document/files/outlineExport';
import { errorMessage } from '../../engine/calculationText';
import { openDialog } from '../../editor/dialogRequests';
import { settingsStore } from '../../stores/settings/settingsStore';
import { defaultPreview, saveProject } from './projectSave';

let files: MachineFiles | null = null;
const engineFiles = () => (files ??= machineFiles(loadedEngine() as unknown as FormatsBinding));

const previewBlocks = (blocks: readonly StitchBlock[]) => blocks.map((b) => ({ hex: b.color.hex, visible: !b.hidden, stitches: placedStitches(b) }));

function build() {
  const store = projectStore();
  const stitchTabs = stitchFileStore();
  const stitchFiles = createStitchFileActions({
    store: stitchTabs,
    files: engineFiles,
    decodeDocument: decodeDocumentBytes,
    saveDocument: saveProtectedDocument,
    jefNotice: (format, plan) => jefStopNotice.request(format, plan),
    exportFiles: exportMachineFiles,
    allExported: (name, stitches) => notify('ok', translate('export.allSuccess', { name, n: formatInteger(stitches) })),
  });
  const renderBmp = (blocks: readonly StitchBlock[]) => {
    const pixels = stitchThumbnail(previewBlocks(blocks));
    return pixels && engineFiles().writeBmp(pixels, THUMBNAIL_SIZE, THUMBNAIL_SIZE);
  };
  const stitch = {
    active: () => stitchTabs.get().activeId !== null,
    /** Hands the window to the project tabs, as a project tab that opens or comes forward takes it. */
    showProjects: () => stitchTabs.setActive(null),
    async save(saveAs: boolean) {
      const id = stitchTabs.get().activeId;
      const blocks = id ? (stitchTabs.get().docs[id]?.doc.blocks ?? []) : [];
      if (blocks.some((b) => b.source?.object.stitchSource) && (!(await fontLicenseNotice.request('project')) || stitchTabs.get().activeId !== id)) return;
      await stitchFiles.saveStitchFileTab((blocks) => stitchPreview(previewBlocks(blocks)), saveAs);
    },
    exportFormat: (format: Parameters<typeof stitchFiles.exportStitchFileTab>[0]) => stitchFiles.exportStitchFileTab(format, renderBmp),
    exportAll: () => stitchFiles.exportStitchFileAllFormats(renderBmp),
  };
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
    multiHoop: {
      active(project) {
        const view = get(viewState).multiHoop;
        if (!view.enabled) return false;
        try {
          return plannedFrames(project, multiHoopPlanning()).frames.length > 1;
        } catch {
          return false;
        }
      },
      planning: multiHoopPlanning,
      frameProjects,
      compileFrame: (project, options, tabId, frame) => computeClient().requestCompile(project, options, project, `${tabId}:export-frame:${frame}`),
    },
    // The client types only the plan it unpacks; each frame carries the rest as the engine answers it.
    ithPackage: (project) => computeClient().requestIthPackage(project) as unknown as JobHandle<IthPackage>,
    showExportLocation: () => showExportLocation(),
    framePhase: () => setExportPhase('preparing'),
    now: () => new Date(),
  });
  const importVector = createVectorImport({
    engine: () => loadedEngine()!,
    defaults: () => {
      const s = settingsStore().current();
      return { fill: s.fill, satin: s.satin, running: s.running };
    },
    hoop: () => store.get().project.hoop,
    quarterTurns: () => get(viewState).rotationQuarters,
    stitchSession: () => stitchTabs.get().activeId !== null,
    addToProject(objects, colors, quarterTurns) {
      const before = store.get().project.palette.length;
      store.importObjects(objects, colors, quarterTurns);
      return store.get().project.palette.length - before;
    },
    addToStitchFile: (items) => stitchTabs.addLiveObjects(items),
    showResult: (title, result) => openDialog({ kind: 'importResult', title, result }),
    notify,
    translate,
  });
  const importPicture = (file: File) => {
    if (!isPictureFile(file)) return notify('err', translate('dlg.image.errNotImage'));
    openDialog({ kind: 'image', file, target: stitchTabs.get().activeId !== null ? 'stitch' : 'project' });
  };
  const open = createOpenDispatcher({
    readFile: readOpenedFile,
    notify,
    translate,
    tabLimitReached: () => store.tabLimitReached(),
    tabIdForPath: (path) => stitchTabs.docIdForPath(path) ?? store.tabIdForPath(path),
    switchTab(tabId) {
      if (stitchTabs.get().docs[tabId]) return stitchTabs.setActive(tabId);
      stitchTabs.setActive(null);
      store.switchTab(tabId);
    },
    openProject(project, path) {
      stitchTabs.setActive(null);
      store.openProjectInNewTab(project, path);
    },
    addRecent: (project) => recentProjects.add(project),
    openStitchFile: async (name, bytes, companion, path) => void (await stitchFiles.openStitchFile({ name, bytes }, companion, path ?? undefined)),
    importImage: (file) => importPicture(file),
    importVector: (kind, name, text) => importVector(kind, name, text),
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
        fontLicense: (context) => fontLicenseNotice.request(context),
        stitchTabActive: () => stitchTabs.get().activeId !== null,
      },
      { saveAs, name },
    );
  /** Import → Picture, SVG or DXF: the file chosen in the system's dialog, read and imported. */
  const imports = {
    async chooseVector(kind: VectorKind) {
      try {
        const file = await chooseImportFile(kind);
        if (file) await importVector(kind, file.name, await file.text());
      } catch (error) {
        notify('err', translate('dlg.svg.error', { msg: errorMessage(error) }));
      }
    },
    async choosePicture() {
      try {
        const file = await chooseImportFile('picture');
        if (file) importPicture(file);
      } catch (error) {
        notify('err', translate(pictureErrorKey(error)));
      }
    },
    /** Export → Outlines as SVG or DXF, saved under the design's name. */
    async exportOutlines(format: VectorKind) {
      const project = store.get().project;
      try {
        const text = format === 'svg' ? outlineSvg(project) : outlineDxf(project);
        const name = timestampedFileName(project.designName, `.${format}`);
        if (await saveBlobFile(name, text, format === 'svg' ? 'image/svg+xml' : 'application/dxf')) {
          showExportLocation();
          notify('ok', translate('export.vectorDone', { file: name }));
        }
      } catch (error) {
        notify('err', translate('export.error', { msg: errorMessage(error) }));
      }
    },
  };
  return { store, exports, open, nudge, save, pendingHoop, stitch, stitchTabs, imports };
}

let services: ReturnType<typeof build> | null = null;

export function toolbarServices() {
  services ??= build();
  return services;
}
