// The appearance: light, dark, or following the system.
//
// The store holds the user's choice; `startAppearance` keeps the page's
// palette (the root's data-theme attribute, read by every colour token) and the
// native window theme in step with it, with the system's preference, and with
// choices made in the application's other window.

import { get, writable } from 'svelte/store';
import { setStatusBarTheme } from '../platform/bridge';
import { isShell, isTablet } from '../platform/platform';
import { readStored, writeStored } from '../platform/storage';
import { setWindowTheme } from '../platform/windows';

export type Appearance = 'light' | 'dark' | 'system';
export type ResolvedAppearance = 'light' | 'dark';

export const APPEARANCE_KEY = 'loomquill.appearance.v1';
const DARK_QUERY = '(prefers-color-scheme: dark)';

export function normalizeAppearance(value: unknown): Appearance {
  return value === 'light' || value === 'dark' ? value : 'system';
}

export function resolveAppearance(appearance: Appearance, systemPrefersDark: boolean): ResolvedAppearance {
  if (appearance !== 'system') return appearance;
  return systemPrefersDark ? 'dark' : 'light';
}

const store = writable<Appearance>(normalizeAppearance(readStored(APPEARANCE_KEY)));
export const appearance = { subscribe: store.subscribe };

export function setAppearance(value: Appearance): void {
  const normalized = normalizeAppearance(value);
  writeStored(APPEARANCE_KEY, normalized);
  store.set(normalized);
}

export const currentAppearance = (): Appearance => get(store);

/**
 * Applies the appearance now and whenever it or the system preference
 * changes; answers the action that stops following.
 */
export function startAppearance(): () => void {
  const media = globalThis.matchMedia?.(DARK_QUERY);
  let lastApplied = '';
  let latestRequest = 0;
  let windowThemeSent: Promise<unknown> = Promise.resolve();

  const apply = () => {
    const chosen = get(store);
    const resolved = resolveAppearance(chosen, media?.matches ?? false);
    if (`${chosen}|${resolved}` === lastApplied) return;
    lastApplied = `${chosen}|${resolved}`;
    const root = globalThis.document?.documentElement;
    if (root) {
      root.dataset.theme = resolved;
      root.style.colorScheme = resolved;
    }
    if (!isShell()) return;
    if (isTablet()) {
      void setStatusBarTheme(chosen, resolved);
      return;
    }
    // Requests go out one after the other and only the latest is sent, so a
    // quick series of changes leaves the window with the last one.
    const request = ++latestRequest;
    windowThemeSent = windowThemeSent.then(() =>
      request === latestRequest ? setWindowTheme(chosen === 'system' ? null : chosen).catch(() => undefined) : undefined,
    );
  };

  const onStorage = (e: StorageEvent) => {
    if (e.key === APPEARANCE_KEY || e.key === null) store.set(normalizeAppearance(readStored(APPEARANCE_KEY)));
  };
  const unsubscribe = store.subscribe(apply);
  media?.addEventListener('change', apply);
  globalThis.addEventListener?.('storage', onStorage);
  return () => {
    unsubscribe();
    media?.removeEventListener('change', apply);
    globalThis.removeEventListener?.('storage', onStorage);
  };
}
