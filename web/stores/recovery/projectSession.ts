// The open project tabs in the recovery slot "loomquill.autosave": the writer
// that follows the project store and the reader that brings the tabs back at
// start-up.
//
// The session text is built by hand in one fixed member order, so the same
// tabs always give the same text and an unchanged set of tabs is recognised
// by comparing texts: when only the active tab changed, just the small marker
// slot "loomquill.autosave.active" is written. Document texts are cached per
// project record (records are replaced, never changed), so a background tab
// is serialised once, not on every write.
//
// A session too large for its slot degrades: without backdrop images, then
// the active tab alone. Each level waits for the native write, so a write
// that fails natively (not just one that throws at once) moves one level down.
//
//   const stop = startProjectAutosave(store, storage, (level) => toast(level));
//   restoreProjectSession(store, storage);   // true when tabs came back
import { isDocumentReference } from '../../platform/documentReference';
import type { ProjectState } from '../project/projectState';
import type { Project } from '../../document/model';
import { parseProject, serializeProject } from '../../document/files/projectDocument';
import { onPageLeave, type PageEvents } from './pageLifecycle';
import { ACTIVE_TAB_SLOT, AUTOSAVE_SLOT, type RecoveryStorage } from './recoveryStorage';

export type DegradeLevel = 'full' | 'withoutImages' | 'activeTabOnly' | 'failed';

/** The quiet time after the last change before the session is written. */
export const AUTOSAVE_DELAY_MS = 800;

export interface SessionTab {
  readonly id: string;
  readonly project: Project;
  readonly filePath: string | null;
}

/** What the writers and readers need of the project store. */
export interface ProjectSessionStore {
  get(): ProjectState;
  subscribe(run: (state: ProjectState) => void): () => void;
  loadProject(project: Project): void;
  restoreSession(entries: readonly SessionTab[], activeId?: string): void;
}

/**
 * The writer's memory: the tab entries of its last full write. Kept as the
 * list of entry texts, which come from a per-record cache, so telling an
 * unchanged session compares a few references instead of the whole text.
 */
export interface WriterMemory {
  bodies: readonly string[];
}

type SessionStorage = Pick<RecoveryStorage, 'getItem' | 'storeItem' | 'removeItem'>;

/** Whether a project is worth restoring: at least one object, or a backdrop image. */
export const hasProjectContent = (project: Project) => project.objects.length > 0 || project.image !== null;

/** The tabs in tab order, the active one from the live fields; tabs without a project are left out. */
export function collectProjectTabs(state: ProjectState): SessionTab[] {
  const tabs: SessionTab[] = [];
  for (const id of state.tabs) {
    if (id === state.activeTabId) tabs.push({ id, project: state.project, filePath: state.filePath });
    else {
      const session = state.sessions[id];
      if (session?.project) tabs.push({ id, project: session.project, filePath: session.filePath });
    }
  }
  return tabs;
}

/** Per project record: its document text as a JSON string value, with and without its backdrop image, and its tab entries. */
const documentTexts = new WeakMap<Project, { withImage?: string; withoutImage?: string; entries: Map<string, string> }>();

function cachedTexts(project: Project) {
  let texts = documentTexts.get(project);
  if (!texts) documentTexts.set(project, (texts = { entries: new Map() }));
  return texts;
}

function quotedDocument(project: Project, withImage: boolean): string {
  const texts = cachedTexts(project);
  const key = withImage ? 'withImage' : 'withoutImage';
  return (texts[key] ??= JSON.stringify(serializeProject(withImage || project.image === null ? project : { ...project, image: null })));
}

function tabEntry(tab: SessionTab, withImage: boolean): string {
  const path = tab.filePath !== null && isDocumentReference(tab.filePath) ? tab.filePath : null;
  const entries = cachedTexts(tab.project).entries;
  const key = JSON.stringify([tab.id, path, withImage]);
  let entry = entries.get(key);
  if (entry === undefined) {
    entry = `{"id":${JSON.stringify(tab.id)},"project":${quotedDocument(tab.project, withImage)}${path === null ? '' : `,"filePath":${JSON.stringify(path)}`}}`;
    entries.set(key, entry);
  }
  return entry;
}

const sameEntries = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((e, i) => e === b[i]);

/** The session text in its fixed form. */
export const sessionText = (activeId: string | null, entries: string) =>
  `{"v":2,"activeId":${activeId === null ? 'null' : JSON.stringify(activeId)},"tabs":[${entries}]}`;

/**
 * Writes the tabs into the slots, degrading while a level fails; answers
 * the level that was stored.
 */
export async function writeProjectSession(
  storage: SessionStorage,
  tabs: readonly SessionTab[],
  activeId: string | null,
  memory: WriterMemory,
): Promise<DegradeLevel> {
  if (tabs.length === 0) {
    for (const slot of [AUTOSAVE_SLOT, ACTIVE_TAB_SLOT]) {
      try {
        storage.removeItem(slot);
      } catch {
        // Nothing can be removed before the native side answers; the next write retries.
      }
    }
    memory.bodies = [];
    return 'full';
  }
  const active = tabs.filter((t) => t.id === activeId);
  const attempts: [readonly SessionTab[], boolean, DegradeLevel][] = [
    [tabs, true, 'full'],
    [tabs, false, 'withoutImages'],
    [active, true, 'activeTabOnly'],
    [active, false, 'activeTabOnly'],
  ];
  for (const [list, withImages, level] of attempts) {
    if (list.length === 0) continue;
    try {
      await attempt(storage, list, withImages, activeId, memory);
      return level;
    } catch {
      // Too large or refused: the next level is smaller.
    }
  }
  return 'failed';
}

async function attempt(
  storage: SessionStorage,
  tabs: readonly SessionTab[],
  withImages: boolean,
  activeId: string | null,
  memory: WriterMemory,
): Promise<void> {
  const entries = tabs.map((t) => tabEntry(t, withImages));
  if (withImages && entries.length > 0 && sameEntries(entries, memory.bodies)) {
    await storage.storeItem(ACTIVE_TAB_SLOT, activeId);
    return;
  }
  await storage.storeItem(AUTOSAVE_SLOT, sessionText(activeId, entries.join(',')));
  if (withImages) {
    memory.bodies = entries;
    if (storage.getItem(ACTIVE_TAB_SLOT) !== null) storage.removeItem(ACTIVE_TAB_SLOT);
  } else memory.bodies = [];
}

const watched = (s: ProjectState) => [s.project, s.tabs, s.activeTabId, s.sessions, s.filePath] as const;

/**
 * Follows the store and writes the session 800 ms after the last change,
 * and at once when the page is hidden or left. Each degrade level is
 * reported once per writer. Answers the stop function, which flushes.
 */
export function startProjectAutosave(
  store: ProjectSessionStore,
  storage: SessionStorage,
  onWarning: (level: DegradeLevel) => void,
  events?: PageEvents | null,
) {
  const memory: WriterMemory = { bodies: [] };
  const reported = new Set<DegradeLevel>();
  let snapshot = watched(store.get());
  let dirty = false;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let writing: Promise<void> = Promise.resolve();

  const write = async () => {
    const state = store.get();
    const level = await writeProjectSession(storage, collectProjectTabs(state), state.activeTabId === '' ? null : state.activeTabId, memory);
    if (level !== 'full' && !reported.has(level)) {
      reported.add(level);
      onWarning(level);
    }
  };
  const flush = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    if (!dirty) return writing;
    dirty = false;
    // One write at a time: a later flush waits for the earlier write, then writes the newest state.
    writing = writing.then(write, write);
    return writing;
  };
  const unsubscribe = store.subscribe((state) => {
    const next = watched(state);
    if (next.every((v, i) => v === snapshot[i])) return;
    snapshot = next;
    dirty = true;
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(() => void flush(), AUTOSAVE_DELAY_MS);
  });
  const removeLeave = onPageLeave(() => void flush(), { hidden: true }, events);
  return {
    flush,
    stop(): Promise<void> {
      unsubscribe();
      removeLeave();
      return flush();
    },
  };
}

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** Brings back the tabs of the slot; answers whether any came back. Never throws. */
export function restoreProjectSession(store: ProjectSessionStore, storage: Pick<RecoveryStorage, 'getItem'>): boolean {
  try {
    const text = storage.getItem(AUTOSAVE_SLOT);
    if (text === null) return false;
    const value = parseJson(text) as { tabs?: unknown; activeId?: unknown } | undefined;
    if (typeof value !== 'object' || value === null || !Array.isArray(value.tabs)) {
      // An older version kept one bare project document here.
      const project = parseProject(text);
      if (!hasProjectContent(project)) return false;
      store.loadProject(project);
      return true;
    }
    const ids = value.tabs.map((t: { id?: unknown }) => t?.id);
    const marker = storage.getItem(ACTIVE_TAB_SLOT);
    const activeId = marker !== null && ids.includes(marker) ? marker : typeof value.activeId === 'string' ? value.activeId : null;
    const kept: SessionTab[] = [];
    for (const entry of value.tabs as { id?: unknown; project?: unknown; filePath?: unknown }[]) {
      if (typeof entry?.id !== 'string' || typeof entry.project !== 'string') continue;
      try {
        const filePath = typeof entry.filePath === 'string' && isDocumentReference(entry.filePath) ? entry.filePath : null;
        kept.push({ id: entry.id, project: parseProject(entry.project), filePath });
      } catch {
        // A tab that does not read is left out; the others still come back.
      }
    }
    if (!kept.some((t) => hasProjectContent(t.project) || t.filePath !== null)) return false;
    store.restoreSession(kept, activeId ?? undefined);
    return true;
  } catch {
    return false;
  }
}
