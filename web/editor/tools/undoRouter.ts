// Undo and redo for the whole editor: while a tool holds a draft with its own
// history (the pen's anchors), undo and redo act on that draft; otherwise on
// the project store. The toolbar and the shortcuts call `routedUndo` and
// `routedRedo`, and read `draftUndo` for whether the draft can step.
import { writable } from 'svelte/store';
import type { ProjectStore } from '../../stores/project/projectStore';

export interface DraftHistory {
  canUndo(): boolean;
  canRedo(): boolean;
  undo(): void;
  redo(): void;
}

let draft: DraftHistory | null = null;

/** Whether a draft is open and whether it can undo and redo; null while none is. */
export const draftUndo = writable<{ canUndo: boolean; canRedo: boolean } | null>(null);

/** Opens, refreshes (after each step) or, with null, closes the draft's history. */
export function setDraftHistory(history: DraftHistory | null): void {
  draft = history;
  draftUndo.set(history ? { canUndo: history.canUndo(), canRedo: history.canRedo() } : null);
}

export function routedUndo(store: Pick<ProjectStore, 'undo'>): void {
  if (draft) {
    draft.undo();
    if (draft) setDraftHistory(draft);
  } else store.undo();
}

export function routedRedo(store: Pick<ProjectStore, 'redo'>): void {
  if (draft) {
    draft.redo();
    if (draft) setDraftHistory(draft);
  } else store.redo();
}
