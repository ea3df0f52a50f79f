// Toasts: short notes at the window's edge. Each shows for 4.5 s; a new
// toast restarts the timer for the whole row.
//
//   showToast('ok', t('applique.contourDone'));
import { writable } from 'svelte/store';

export const TOAST_MS = 4500;

export interface Toast {
  readonly id: number;
  readonly kind: 'ok' | 'err';
  readonly text: string;
}

const store = writable<readonly Toast[]>([]);
export const toasts = { subscribe: store.subscribe };

let nextId = 1;
let timer: ReturnType<typeof setTimeout> | undefined;

export function showToast(kind: Toast['kind'], text: string): void {
  store.update((list) => [...list, { id: nextId++, kind, text }]);
  if (timer !== undefined) clearTimeout(timer);
  timer = setTimeout(() => {
    timer = undefined;
    store.set([]);
  }, TOAST_MS);
}

export function dismissToast(id: number): void {
  store.update((list) => list.filter((t) => t.id !== id));
}
