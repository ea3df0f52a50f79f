// The notice before a JEF export of a design with machine stops: some
// machines skip stops when they group sections of one thread colour, so the
// user is asked once per export until they choose never to be asked again.
//
//   if (!(await jefStopNotice.request('jef', plan))) return;  // abandon quietly
//   // the notice dialog shows while $state.open and calls dismiss(...)
import { derived, type Readable } from 'svelte/store';
import { createNotice } from '../stores/notices/noticeController';

export const JEF_STOPS_HIDDEN_KEY = 'tessaline.jefStops.hidden';

export interface JefStopNotice {
  /** true: go on with the export. */
  request(format: string, plan: { stitches: readonly { cmd: string }[] }): Promise<boolean>;
  dismiss(proceed: boolean, neverAgain?: boolean): void;
  readonly state: Readable<{ open: boolean }>;
}

type StorageLike = Pick<Storage, 'getItem' | 'setItem'>;

export function createJefStopNotice(storage: () => StorageLike | undefined = () => globalThis.localStorage): JefStopNotice {
  const notice = createNotice<true>(JEF_STOPS_HIDDEN_KEY, storage);
  return {
    state: derived(notice.state, (s) => ({ open: s.context !== null })),
    // Only JEF files (alone or among all formats) of a plan with stops ask.
    request: (format, plan) =>
      (format === 'jef' || format === 'all') && plan.stitches.some((s) => s.cmd === 'stop') ? notice.request(true) : Promise.resolve(true),
    dismiss: notice.dismiss,
  };
}

/** The application's one notice. */
export const jefStopNotice = createJefStopNotice();
