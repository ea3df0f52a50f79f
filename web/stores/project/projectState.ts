// The state of the project store and its tabs: the live fields of the active
// project tab, the sleeping sessions of the others, and the fields shared by
// all tabs (clipboards, tool, fit counter, symmetry refusal).
//
// Tab moves are pure functions of the state; the store applies them.
//
//   let s = initialProjectState(newDesign());
//   s = openTab(s, project, '/home/me/rose.kiv');
//   s = activateTab(s, firstId);
import type { SymmetryData } from '../../document/edits/copies';
import type { TextCopy } from '../../document/derivedRules';
import { devFreeze, type DesignObject, type PaletteEntry, type Project } from '../../document/model';
import type { StitchParams } from '../../document/model/params';
import { isDocumentReference, referenceRoot } from '../../platform/documentReference';
import { randomUuid } from '../../platform/uuid';

export interface ClipboardRecord {
  readonly objects: readonly DesignObject[];
  readonly colors: readonly PaletteEntry[];
  readonly symmetryData: SymmetryData;
  readonly textCopies?: Readonly<Record<string, TextCopy>>;
}

export interface StyleClipboard {
  readonly params: StitchParams;
  readonly colorId: string;
}

/** What a background project tab keeps. */
export interface TabSession {
  readonly project: Project;
  readonly selection: readonly string[];
  readonly imageSelected: boolean;
  readonly past: readonly Project[];
  readonly future: readonly Project[];
  readonly savedRef: Project;
  readonly filePath: string | null;
}

export interface ProjectState extends TabSession {
  readonly activeTool: string;
  readonly clipboard: ClipboardRecord | null;
  readonly styleClipboard: StyleClipboard | null;
  readonly fitRequest: number;
  readonly tabs: readonly string[];
  /** "" while no project tab is open. */
  readonly activeTabId: string;
  readonly sessions: Readonly<Record<string, TabSession>>;
  readonly symmetryError: string | null;
}

/** At most this many tabs of both kinds (project and stitch-file tabs) together. */
export const MAX_TABS = 10;

export const freshSession = (project: Project, filePath: string | null = null): TabSession => ({
  project,
  selection: [],
  imageSelected: false,
  past: [],
  future: [],
  savedRef: project,
  filePath,
});

export function initialProjectState(project: Project, tabId: string = randomUuid()): ProjectState {
  return {
    ...freshSession(devFreeze(project)),
    activeTool: 'select',
    clipboard: null,
    styleClipboard: null,
    fitRequest: 0,
    tabs: [tabId],
    activeTabId: tabId,
    sessions: {},
    symmetryError: null,
  };
}

const liveSession = (s: ProjectState): TabSession => ({
  project: s.project,
  selection: s.selection,
  imageSelected: s.imageSelected,
  past: s.past,
  future: s.future,
  savedRef: s.savedRef,
  filePath: s.filePath,
});

/** The sessions with the live tab put to sleep (nothing while no project tab is open). */
function sleepLive(s: ProjectState): Readonly<Record<string, TabSession>> {
  return s.activeTabId === '' ? s.sessions : { ...s.sessions, [s.activeTabId]: liveSession(s) };
}

/** The state with `session` live under `tabId`, taken out of the sessions. */
function wake(s: ProjectState, sessions: Readonly<Record<string, TabSession>>, tabId: string, session: TabSession): ProjectState {
  const { [tabId]: _woken, ...rest } = sessions;
  return { ...s, ...session, sessions: rest, activeTabId: tabId };
}

/** Opens a new tab (appended) holding the session and makes it live. */
export function openTab(s: ProjectState, session: TabSession, tabId: string = randomUuid()): ProjectState {
  return wake({ ...s, tabs: [...s.tabs, tabId] }, sleepLive(s), tabId, session);
}

export function activateTab(s: ProjectState, tabId: string): ProjectState {
  const target = s.sessions[tabId];
  if (tabId === s.activeTabId || !target) return s;
  return wake(s, sleepLive(s), tabId, target);
}

/** Closes a tab; closing the last project tab is allowed only while a stitch-file tab is open. */
export function closeTabIn(s: ProjectState, tabId: string, stitchTabsOpen: boolean): ProjectState {
  const at = s.tabs.indexOf(tabId);
  if (at < 0) return s;
  const tabs = s.tabs.filter((t) => t !== tabId);
  if (tabs.length === 0) {
    if (!stitchTabsOpen) return s;
    const { [tabId]: _gone, ...sessions } = s.sessions;
    return { ...s, tabs, activeTabId: '', sessions };
  }
  if (tabId !== s.activeTabId) {
    const { [tabId]: _gone, ...sessions } = s.sessions;
    return { ...s, tabs, sessions };
  }
  const nextId = tabs[Math.min(at, tabs.length - 1)]!;
  return wake({ ...s, tabs }, s.sessions, nextId, s.sessions[nextId]!);
}

/** The key under which two paths are the same document: a tablet reference by its scheme and id. */
export const pathKey = (path: string) => (isDocumentReference(path) ? referenceRoot(path) : path);

/** The tab showing that path: the active tab first, then the sessions in tab order. */
export function tabIdForPath(s: ProjectState, path: string): string | null {
  const key = pathKey(path);
  const matches = (p: string | null) => p !== null && pathKey(p) === key;
  if (s.activeTabId !== '' && matches(s.filePath)) return s.activeTabId;
  return s.tabs.find((id) => id !== s.activeTabId && matches(s.sessions[id]?.filePath ?? null)) ?? null;
}

/** The session of a tab, live or sleeping. */
export function sessionOf(s: ProjectState, tabId: string): TabSession | undefined {
  return tabId === s.activeTabId && tabId !== '' ? liveSession(s) : s.sessions[tabId];
}

/** The state with a tab's session replaced, live or sleeping. */
export function withSession(s: ProjectState, tabId: string, session: TabSession): ProjectState {
  if (tabId === s.activeTabId) return { ...s, ...session };
  return { ...s, sessions: { ...s.sessions, [tabId]: session } };
}

export const isDirtySession = (t: TabSession) => t.project !== t.savedRef;
