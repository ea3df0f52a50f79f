// The Android tablet shell's plugin: one command that carries a method name
// and its payload. Bytes travel as Base64 text.

import { invoke } from './ipc';
import { isAndroidShell } from './platform';

export const androidSupported = () => isAndroidShell();

/** Calls one method of the Android plugin; outside the Android shell it throws "android-unavailable". */
export async function androidCall<T = Record<string, unknown>>(method: string, payload: object = {}): Promise<T> {
  if (!androidSupported()) throw new Error('android-unavailable');
  return invoke<T>('plugin:android|call', { method, payload });
}

let lastExportFolder: string | null = null;

/** Lets the user choose the export folder; remembers its label (or the folder) for the hint after the export. */
export async function androidChooseExportFolder(): Promise<string | null> {
  const answer = await androidCall<{ folder?: string; label?: string } | null>('chooseExportFolder');
  if (!answer?.folder) return null;
  lastExportFolder = answer.label || answer.folder;
  return answer.folder;
}

export const lastAndroidExportFolder = () => lastExportFolder;
export const clearAndroidExportFolder = () => {
  lastExportFolder = null;
};
