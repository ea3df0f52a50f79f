// A notice that asks before something goes on: `request` answers a promise of
// a flag (go on or stop) that `dismiss` settles, and the user may turn the
// notice off for good, which is stored in local storage under its key. The
// frame shows each notice's dialog while its `context` is set.
//
//   const notice = createNotice<string>('tessaline.fontLicense.hidden.v1');
//   if (!(await notice.request('project'))) return;  // stop quietly
//   notice.dismiss(true, true);                       // go on, never ask again
import { writable, type Readable } from 'svelte/store';

type StorageLike = Pick<Storage, 'getItem' | 'setItem'>;

export interface Notice<C> {
  /** Which notice is asked, while one is; null otherwise. */
  readonly state: Readable<{ context: C | null }>;
  /** false at once while another request waits; true at once when turned off; else asks. */
  request(context: C): Promise<boolean>;
  /** Answers the waiting request; going on with `neverAgain` turns the notice off. */
  dismiss(proceed: boolean, neverAgain?: boolean): void;
}

export function createNotice<C>(hiddenKey: string, storage: () => StorageLike | undefined = () => globalThis.localStorage): Notice<C> {
  const state = writable<{ context: C | null }>({ context: null });
  let pending: ((proceed: boolean) => void) | null = null;
  // Turned off in this run even when storage cannot keep it.
  let hiddenThisRun = false;

  const hidden = () => {
    if (hiddenThisRun) return true;
    try {
      return storage()?.getItem(hiddenKey) === '1';
    } catch {
      return false;
    }
  };

  return {
    state: { subscribe: state.subscribe },
    request(context) {
      if (pending) return Promise.resolve(false);
      if (hidden()) return Promise.resolve(true);
      state.set({ context });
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
          storage()?.setItem(hiddenKey, '1');
        } catch {
          // A storage failure only means the notice may come back next run.
        }
      }
      pending = null;
      state.set({ context: null });
      resolve(proceed);
    },
  };
}

/** Asked before a project that holds embroidery-font stitches is saved or passed on. */
export const fontLicenseNotice = createNotice<'project' | 'backup'>('tessaline.fontLicense.hidden.v1');
