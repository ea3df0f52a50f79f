// The notice before a JEF export of a design with machine stops: some
// machines skip stops when they group sections of one thread colour, so the
// user is asked once per export until they choose never to be asked again.
//
//   if (!(await jefStopNotice.request('jef', plan))) return;  // abandon quietly
//   // the notice dialog shows while $state.open and calls dismiss(...)
import { writable, type Readable } from 'svelte/store';

export const JEF_STOPS_HIDDEN_KEY = 'tessaline.jefStops.hidden';

export interface JefStopNotice {
  /** true: go on with the export. */
  request(format: string, plan: { stitches: readonly { cmd: string }[] }): Promise<boolean>;
  dismiss(proceed: boolean, neverAgain?: boolean): void;
  readonly state: Readable<{ open: boolean }>;
}

type StorageLike = Pick<Storage, 'getItem' | 'setItem'>;

export function createJefStopNotice(storage: () => StorageLike | undefined = () => globalThis.localStorage): JefStopNotice {
  const state = writable({ open: false });
  let pending: ((proceed: boolean) => void) | null = null;
  let hiddenThisRun = false;

  const hidden = () => {
    if (hiddenThisRun) return true;
    try {
      return storage()?.getItem(JEF_STOPS_HIDDEN_KEY) === '1';
    } catch {
      return false;
    }
  };

  return {
    state: { subscribe: state.subscribe },
    request(format, plan) {
      if (pending) return Promise.resolve(false);
      if (hidden() || (format !== 'jef' && format !== 'all') || !plan.stitches.some((s) => s.cmd === 'stop')) {
        return Promise.resolve(true);
      }
      state.set({ open: true });
      return new Promise<boolean>((resolve) => {
        pending = resolve;
      });
    },
    dismiss(proceed, neverAgain = false) {
      const resolve = pending;
      if (!resolve) return;
      if (proceed && neverAgain) {
        hiddenThisRun = true;
        try {
          storage()?.setItem(JEF_STOPS_HIDDEN_KEY, '1');
        } catch {
          // A storage failure only means the notice may come back next run.
        }
      }
      pending = null;
      state.set({ open: false });
      resolve(proceed);
    },
  };
}

/** The application's one notice. */
export const jefStopNotice = createJefStopNotice();
