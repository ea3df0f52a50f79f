// The sign-in kept from the last run, brought back once when the main view
// mounts: as soon as the window is visible, unless the store is busy or
// waiting for a code.
import { get } from 'svelte/store';
import { accountConfig } from './accountConfig';
import { accountStore, type AccountStore } from './accountStore';

/** Starts the restore now or once the page becomes visible; answers the remover of that wait. */
export function restoreAccountAtStart(store: AccountStore = accountStore(), doc: Document = document, enabled = accountConfig.enabled): () => void {
  if (!enabled) return () => {};
  const attempt = () => {
    if (doc.visibilityState === 'hidden') return false;
    const s = get(store);
    if (!s.busy && !s.challenge) void store.restore();
    return true;
  };
  if (attempt()) return () => {};
  const onVisible = () => {
    if (attempt()) doc.removeEventListener('visibilitychange', onVisible);
  };
  doc.addEventListener('visibilitychange', onVisible);
  return () => doc.removeEventListener('visibilitychange', onVisible);
}
