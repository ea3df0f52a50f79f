// The on-screen modifiers ("⇧" and "⌥") for touch: a tap turns a modifier on
// for one gesture ("once") or off again; a second tap within 400 ms locks it.
// A "once" modifier that a gesture used turns off when the gesture ends; a
// cancelled gesture keeps it.
import { writable } from 'svelte/store';

export type ModState = 'off' | 'once' | 'locked';
export const LOCK_TAP_MS = 400;

export interface Modifiers {
  readonly shift: ModState;
  readonly alt: ModState;
}

export function createModifiers(clock: () => number = () => Date.now()) {
  let value: Modifiers = { shift: 'off', alt: 'off' };
  const lastTap: Record<keyof Modifiers, number> = { shift: -Infinity, alt: -Infinity };
  const store = writable(value);
  const set = (next: Modifiers) => {
    value = next;
    store.set(value);
  };
  return {
    subscribe: store.subscribe,
    get: () => value,
    tap(which: keyof Modifiers): void {
      const now = clock();
      const quick = now - lastTap[which] <= LOCK_TAP_MS;
      lastTap[which] = now;
      const cur = value[which];
      const next: ModState = cur === 'locked' ? 'off' : cur === 'once' ? (quick ? 'locked' : 'off') : 'once';
      set({ ...value, [which]: next });
    },
    /** A gesture ended: the "once" modifiers it used turn off. */
    gestureEnded(): void {
      if (value.shift === 'once' || value.alt === 'once')
        set({ shift: value.shift === 'once' ? 'off' : value.shift, alt: value.alt === 'once' ? 'off' : value.alt });
    },
  };
}

export type ModifierStore = ReturnType<typeof createModifiers>;

/** The page's on-screen modifiers. */
export const screenModifiers = createModifiers();
