// Hand-off as this page runs it: the store over the native commands and the
// page's project and stitch-file tabs, whether hand-off is offered at all,
// and the lifecycle the frame starts once the last session is back.
//
// A received copy is opened under the tab id the native side gave it, then
// that kind's recovery slot is written at once and waited for, so that the
// acknowledgement finds the tab in the slot: a copy acknowledged is a copy
// that survives a crash.
//
//   const handoff = handoffState();
//   const stop = startPageHandoff();   // from the frame, once recovery is ready
import { serializeProject, parseProject } from '../document/files/projectDocument';
import { parseStitchDocument, serializeStitchDocument } from '../document/stitchFiles/stitchDocument';
import { invoke } from '../platform/ipc';
import { isShell, isTablet } from '../platform/platform';
import { randomUuid } from '../platform/uuid';
import { projectStore } from '../stores/project/projectStore';
import { collectProjectTabs, writeProjectSession } from '../stores/recovery/projectSession';
import { AUTOSAVE_SLOT, STITCH_SESSION_SLOT, recoveryStorage, type RecoveryStorage } from '../stores/recovery/recoveryStorage';
import { stitchSessionText } from '../stores/recovery/stitchSession';
import { stitchFileStore } from '../stores/stitchFile/stitchFileStore';
import { accountConfig } from './account/accountConfig';
import { accountStore } from './account/accountStore';
import { startHandoffLifecycle } from './handoffLifecycle';
import { createHandoffState, type HandoffKind, type HandoffStore, type HandoffTabs } from './handoffState';

/** Hand-off is offered inside the native shell while the account service is. */
export const handoffAvailable = () => isShell() && accountConfig.enabled;

type ProjectTabs = ReturnType<typeof projectStore>;
type StitchTabs = ReturnType<typeof stitchFileStore>;
type SlotStorage = Pick<RecoveryStorage, 'getItem' | 'storeItem' | 'removeItem' | 'flushSlotWrites'>;

/** Whether the slot's session text lists the tab. */
function slotHoldsTab(storage: SlotStorage, slot: string, tabId: string): boolean {
  const text = storage.getItem(slot);
  if (text === null) return false;
  try {
    const tabs = (JSON.parse(text) as { tabs?: unknown }).tabs;
    return Array.isArray(tabs) && tabs.some((tab: { id?: unknown } | null) => tab?.id === tabId);
  } catch {
    return false;
  }
}

/** The page's tabs as hand-off sees them. */
export function pageHandoffTabs(projects: ProjectTabs, stitches: StitchTabs, storage: SlotStorage): HandoffTabs {
  const storageFault = () => new Error('handoff.storage');
  return {
    snapshot() {
      const { activeId, docs } = stitches.get();
      if (activeId !== null) {
        const doc = docs[activeId]?.doc;
        if (!doc) throw new Error('handoff.document');
        return { kind: 'stitch', json: serializeStitchDocument(doc) };
      }
      return { kind: 'project', json: serializeProject(projects.get().project) };
    },
    isOpen: (kind, tabId) => (kind === 'project' ? projects.get().tabs.includes(tabId) : stitches.get().docs[tabId] !== undefined),
    limitReached: () => projects.tabLimitReached(),
    open(kind: HandoffKind, tabId: string, text: string) {
      if (kind === 'project') {
        const project = parseProject(text);
        projects.openProjectInNewTab(project, null, tabId);
        stitches.setActive(null);
      } else stitches.openDoc(parseStitchDocument(text), tabId);
    },
    async persist(kind, tabId) {
      const slot = kind === 'project' ? AUTOSAVE_SLOT : STITCH_SESSION_SLOT;
      try {
        if (kind === 'project') {
          const state = projects.get();
          const sessionTabs = collectProjectTabs(state);
          // A tab the store holds nothing for would be missing from the slot: refuse rather than write a partial session.
          if (sessionTabs.length !== state.tabs.length) throw storageFault();
          const level = await writeProjectSession(storage, sessionTabs, state.activeTabId === '' ? null : state.activeTabId, { bodies: [] });
          if (level === 'failed') throw storageFault();
        } else await storage.storeItem(slot, stitchSessionText(stitches.get()));
      } catch {
        throw storageFault();
      }
      await storage.flushSlotWrites();
      if (!slotHoldsTab(storage, slot, tabId)) throw storageFault();
    },
  };
}

const documentVisible = () => globalThis.document?.visibilityState !== 'hidden';

/** A modal dialog other than the hand-off dialog is open. */
function otherModalOpen(): boolean {
  const modals = globalThis.document?.querySelectorAll('.modal, [aria-modal="true"]') ?? [];
  return Array.from(modals).some((element) => !element.classList.contains('handoff-dialog'));
}

let shared: HandoffStore | null = null;

/** The page's one hand-off store. */
export function handoffState(): HandoffStore {
  shared ??= createHandoffState({
    available: handoffAvailable,
    invoke: (command, args) => invoke(command, args),
    tabs: pageHandoffTabs(projectStore(), stitchFileStore(), recoveryStorage()),
    desktop: () => !isTablet(),
    documentVisible,
    otherModalOpen,
    newTransferId: () => randomUuid(),
    wait: (ms) => new Promise((done) => setTimeout(done, ms)),
    now: () => Date.now(),
  });
  return shared;
}

/** Starts hand-off's lifecycle for this page; answers its undo. */
export function startPageHandoff(): () => void {
  if (!handoffAvailable()) return () => {};
  return startHandoffLifecycle({
    store: handoffState(),
    available: handoffAvailable,
    account: accountStore(),
    desktop: () => !isTablet(),
    documentVisible,
    document,
    window,
    setInterval: (run, ms) => setInterval(run, ms),
    clearInterval: (timer) => clearInterval(timer as ReturnType<typeof setInterval>),
    now: () => Date.now(),
  });
}
