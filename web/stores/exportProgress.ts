// The export hand-over every export goes through: one progress store that
// lets a single export run at a time (and drives the activity indicator),
// the runner that wraps each export action, and the hand-over of finished
// files to the native side (or, in a plain browser, to downloads).
//
//   await runExport(async () => {
//     const answer = await exportMachineFiles([file], false);
//     if (answer) notify('ok', ...);
//   });
import { writable, get } from 'svelte/store';
import { errorMessage } from '../engine/calculationText';
import { exportFilesNative, exportFileNative, type NamedFile } from '../platform/bridge';
import { envelopeRequest, invoke } from '../platform/ipc';
import { translate } from '../platform/i18n';
import { isShell, isTablet } from '../platform/platform';
import { notify } from './notices/notify';

export type ExportPhase = 'preparing' | 'destination' | 'writing';

const store = writable<{ phase: ExportPhase | null }>({ phase: null });
export const exportProgress = { subscribe: store.subscribe };

const nextPaint = () =>
  new Promise<void>((resolve) => {
    const timer = () => setTimeout(resolve, 0);
    if (globalThis.document?.hidden || typeof requestAnimationFrame !== 'function') timer();
    else requestAnimationFrame(timer);
  });

/** Moves a running export to `phase` and lets the indicator paint. */
export async function setExportPhase(phase: ExportPhase = 'preparing'): Promise<void> {
  if (get(store).phase === null) return;
  store.set({ phase });
  await nextPaint();
}

/** Runs one export; a second request while one runs is dropped without a word. */
export async function runExport(action: () => Promise<unknown>): Promise<void> {
  if (get(store).phase !== null) return;
  store.set({ phase: 'preparing' });
  try {
    await setExportPhase();
    await action();
  } catch (error) {
    notify('err', translate('export.error', { msg: errorMessage(error) }));
  } finally {
    store.set({ phase: null });
  }
}

/**
 * Hands finished files to the native side, which asks where (one save dialog
 * for one file, a folder dialog with `folder`) and writes each with its
 * companions. Answers how many were written, or null when the user cancelled.
 */
export async function exportMachineFiles(files: readonly NamedFile[], folder: boolean): Promise<{ count: number } | null> {
  await setExportPhase('writing');
  if (isShell() && !isTablet()) {
    const count = await invoke<number | null>(
      'desktop_machine_export',
      envelopeRequest({ folder, files: files.map((f) => ({ ...f, sidecars: f.sidecars ?? [] })) }),
    );
    return count === null ? null : { count };
  }
  if (isShell() || folder) {
    const count = await exportFilesNative(files);
    return count === null ? null : { count };
  }
  let count = 0;
  for (const file of files) {
    if (!(await saveBlobFile(file.name, file.data, 'application/octet-stream', file.sidecars))) return null;
    count++;
  }
  return { count };
}

function download(name: string, data: Uint8Array, type: string): void {
  const url = URL.createObjectURL(new Blob([data as Uint8Array<ArrayBuffer>], { type }));
  const link = Object.assign(document.createElement('a'), { href: url, download: name });
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

/**
 * Saves one file through the save dialog (or as a download). A file with
 * companions goes to the machine export on the desktop, since the plain
 * file export writes exactly one file.
 */
export async function saveBlobFile(
  name: string,
  data: Uint8Array | string,
  type = 'application/octet-stream',
  sidecars: NamedFile['sidecars'] = [],
): Promise<boolean> {
  const bytes = typeof data === 'string' ? new TextEncoder().encode(data) : data;
  if (isShell()) {
    if (sidecars.length > 0 && !isTablet()) return (await exportMachineFiles([{ name, data: bytes, sidecars }], false)) !== null;
    return (await exportFileNative(name, bytes, sidecars)) !== null;
  }
  download(name, bytes, type);
  const stem = name.replace(/\.[^.]*$/, '');
  for (const s of sidecars) download(`${stem}.${s.ext}`, s.data, 'application/octet-stream');
  return true;
}
