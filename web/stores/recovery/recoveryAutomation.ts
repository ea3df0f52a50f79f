// A hook for the end-to-end tests: the page offers `tessalineSession`, which
// reads the project and stitch-file tabs as the crash test compares them and
// edits them the way a user's actions would, many times a second.
// Loaded only when WebDriver controls the page.
//
//   tessalineSession.tabs();          // [{id, name, objects}], the active id
//   tessalineSession.nudge(0.5);      // moves every object of the active tab
import type { Project } from '../../document/model';
import type { StitchDocument } from '../../document/stitchFiles/stitchDocument';
import { projectStore } from '../project/projectStore';
import { stitchFileStore } from '../stitchFile/stitchFileStore';
import { collectProjectTabs } from './projectSession';

export function installRecoveryAutomation(): void {
  const store = projectStore();
  Object.assign(globalThis, {
    tessalineSession: {
      tabs: () => {
        const state = store.get();
        const tabs = collectProjectTabs(state).map((t) => ({ id: t.id, name: t.project.designName, objects: t.project.objects.map((o) => o.name) }));
        return { tabs, activeId: state.activeTabId };
      },
      open: (project: Project) => store.openProjectInNewTab(project),
      switchTab: (id: string) => store.switchTab(id),
      closeTab: (id: string) => store.closeTab(id),
      nudge: (dx: number) => {
        store.selectAll();
        store.translateSelection(dx, 0);
      },
      rename: (name: string) => store.setDesignName(name),
      stitchTabs: () => {
        const state = stitchFileStore().get();
        const tabs = state.tabs.map((id) => ({ id, name: state.docs[id]!.doc.name, blocks: state.docs[id]!.doc.blocks.map((b) => b.stitches.length) }));
        return { tabs, activeId: state.activeId };
      },
      openStitch: (doc: StitchDocument) => stitchFileStore().openDoc(doc),
      renameStitch: (name: string) => stitchFileStore().rename(name),
    },
  });
}
