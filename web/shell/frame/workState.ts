// Marks the editor as loading a file for the work indicator. The mark lives
// in the view state's work state beside the canvas's "compute"; each load
// clears only its own mark, so work that replaced it keeps the indicator.
//
//   const done = markLoading();
//   try { await open(path); } finally { done(); }
import { get } from 'svelte/store';
import { viewState } from '../../editor/view/viewState';

export function markLoading(): () => void {
  viewState.setWorkBusy('load');
  return () => {
    if (get(viewState).workBusy === 'load') viewState.setWorkBusy(null);
  };
}
