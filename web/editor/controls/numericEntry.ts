// The link between the number fields and the application's numeric keypad
// on tablets. While a keypad is mounted, a number field on a tablet is
// read-only (no on-screen keyboard) and, when focused, hands the keypad an
// entry: its input (the keypad writes through the input's value setter and
// an "input" event, as typing would) and the two ways the entry ends.
//
//   const unmount = mountNumberPad();                 // the keypad, once
//   numericEntry.subscribe((e) => e && placeBeside(e.input));
//   entry.end();                                      // the keypad's done key: commits
//   entry.cancel();                                   // Escape or undo keys: the old value stays
import { writable } from 'svelte/store';

export interface NumericEntry {
  readonly input: HTMLInputElement;
  /** Whether the field takes negative values (the keypad then offers a minus key). */
  readonly signed: boolean;
  /** Commits the typed value (clamped, as on Enter) and ends the entry. */
  end(): void;
  /** Discards the typed text, keeps the field's value and ends the entry. */
  cancel(): void;
}

const current = writable<NumericEntry | null>(null);
const mounted = writable(0);

/** The entry of the focused number field, or null. */
export const numericEntry = { subscribe: current.subscribe };
/** How many keypads are mounted; fields defer to the keypad only while one is. */
export const numberPadsMounted = { subscribe: mounted.subscribe };

/** Called by a keypad when it mounts; returns the function to call when it goes. */
export function mountNumberPad(): () => void {
  mounted.update((n) => n + 1);
  return () => mounted.update((n) => Math.max(0, n - 1));
}

export function beginNumericEntry(entry: NumericEntry): void {
  current.set(entry);
}

/** Ends the entry if it is still the current one (a newer field's entry stays). */
export function leaveNumericEntry(entry: NumericEntry): void {
  current.update((e) => (e === entry ? null : e));
}
