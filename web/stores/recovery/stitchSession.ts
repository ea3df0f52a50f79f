// The open stitch-file tabs in the recovery slot "loomquill.stitchSession":
// the writer that follows the stitch-file store and the reader that brings
// the tabs back at start-up. Simpler than the project session: one text,
// no degrade levels, failures swallowed (the project writer reports storage
// trouble for both).
//
//   const writer = startStitchAutosave(stitchStore, storage);
//   restoreStitchSession(stitchStore, storage);
import { isDocumentReference } from '../../platform/documentReference';
import { parseStitchDocument, serializeStitchDocument, type StitchDocument } from '../../document/stitchFiles/stitchDocument';
import { onPageLeave, type PageEvents } from './pageLifecycle';
import { AUTOSAVE_DELAY_MS } from './projectSession';
import { STITCH_SESSION_SLOT, type RecoveryStorage } from './recoveryStorage';

export interface StitchSessionTab {
  readonly id: string;
  readonly doc: StitchDocument;
  readonly filePath: string | null;
}

/** What the writer and reader need of the stitch-file store. */
export interface StitchSessionStore {
  get(): {
    readonly docs: Readonly<Record<string, { readonly doc: StitchDocument | null; readonly filePath?: string | null } | undefined>>;
    readonly tabs: readonly string[];
    readonly activeId: string | null;
  };
  subscribe(run: (state: ReturnType<StitchSessionStore['get']>) => void): () => void;
  restoreSession(entries: readonly StitchSessionTab[], activeId?: string): void;
}

const documentReference = (path: unknown): string | null => (typeof path === 'string' && isDocumentReference(path) ? path : null);

/** The session text of the store's tabs, or null when no tab has a document. */
export function stitchSessionText(state: ReturnType<StitchSessionStore['get']>): string | null {
  const tabs = state.tabs.flatMap((id) => {
    const entry = state.docs[id];
    if (!entry?.doc) return [];
    const filePath = documentReference(entry.filePath);
    return [{ id, doc: serializeStitchDocument(entry.doc), ...(filePath !== null && { filePath }) }];
  });
  return tabs.length === 0 ? null : JSON.stringify({ tabs, activeId: state.activeId });
}

/** Writes the session 800 ms after the last change and when the page is left; the stop function flushes. */
export function startStitchAutosave(store: StitchSessionStore, storage: Pick<RecoveryStorage, 'setItem' | 'removeItem'>, events?: PageEvents | null) {
  let last = store.get();
  let timer: ReturnType<typeof setTimeout> | null = null;
  const write = () => {
    try {
      const text = stitchSessionText(store.get());
      if (text === null) storage.removeItem(STITCH_SESSION_SLOT);
      else storage.setItem(STITCH_SESSION_SLOT, text);
    } catch {
      // The stitch session is best effort; the project writer reports storage failures.
    }
  };
  const flush = () => {
    if (timer === null) return;
    clearTimeout(timer);
    timer = null;
    write();
  };
  const unsubscribe = store.subscribe((state) => {
    if (state.docs === last.docs && state.activeId === last.activeId) return;
    last = state;
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(flush, AUTOSAVE_DELAY_MS);
  });
  const removeLeave = onPageLeave(flush, { hidden: false }, events);
  return {
    flush,
    stop() {
      unsubscribe();
      removeLeave();
      flush();
    },
  };
}

/** Brings back the stitch tabs that read; answers whether any came back. Never throws. */
export function restoreStitchSession(store: StitchSessionStore, storage: Pick<RecoveryStorage, 'getItem'>): boolean {
  try {
    const text = storage.getItem(STITCH_SESSION_SLOT);
    if (text === null) return false;
    const value = JSON.parse(text) as { tabs?: unknown; activeId?: unknown };
    const kept: StitchSessionTab[] = [];
    for (const entry of Array.isArray(value?.tabs) ? (value.tabs as { id?: unknown; doc?: unknown; filePath?: unknown }[]) : []) {
      if (typeof entry?.id !== 'string' || typeof entry.doc !== 'string') continue;
      try {
        kept.push({ id: entry.id, doc: parseStitchDocument(entry.doc), filePath: documentReference(entry.filePath) });
      } catch {
        // A damaged document is left out; the other tabs still come back.
      }
    }
    if (kept.length === 0) return false;
    store.restoreSession(kept, typeof value.activeId === 'string' ? value.activeId : undefined);
    return true;
  } catch {
    return false;
  }
}
