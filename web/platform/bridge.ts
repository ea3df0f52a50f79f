// The native bridge: one function per native operation, the same on every
// platform the page runs on.
//
// Each function calls the desktop command, the iPad shell's tablet bridge or
// the Android plugin, and turns the answers and failures into the simple
// results its callers expect. On the desktop a rejection carries the command's
// error text as its message (a translation key such as "documents.io").
// Without a shell (a plain browser) the listing operations answer empty
// results and the others fail as a rejected fetch.
//
//   const bytes = await readOpenedFile(path);
//   const stop = await onOpenedFiles(async (paths) => openAll(paths));

import { androidCall, androidChooseExportFolder, clearAndroidExportFolder } from './androidBridge';
import {
  answerBytes,
  base64Bytes,
  byteArgument,
  commandFiles,
  commandSidecars,
  decodeBytes,
  packFiles,
  packSidecars,
  toBytes,
  type NamedFile,
  type Sidecar,
} from './bytes';
import { DOCUMENT_REFERENCE_PREFIX } from './documentReference';
import { invoke, listen, RawRequest } from './ipc';
import { currentPlatform, isAndroid, isIPad, isShell, isTablet } from './platform';
import { saveToTabletTarget, tabletCommand, tabletPlugin, writeTabletDocument } from './tabletBridge';

export type { NamedFile, Sidecar } from './bytes';

const onTabletDocument = (path: string) => isIPad() && path.startsWith(DOCUMENT_REFERENCE_PREFIX);

/** Runs `call` inside the shell; outside it, or when it fails, answers `fallback`. */
async function orFallback<T>(fallback: T, call: () => Promise<T>): Promise<T> {
  if (!isShell()) return fallback;
  try {
    return await call();
  } catch {
    return fallback;
  }
}

/** The header that names the file whose bytes are the request body (percent-encoded UTF-8). */
export const FILE_NAME_HEADER = 'x-tessaline-name';

/**
 * One file as the request body itself, its name in a header: the shell
 * takes the bytes as they stand, where a JSON array of numbers would take
 * many times the file's size to build and to decode.
 */
const rawFile = (name: string, data: Uint8Array) =>
  new RawRequest(data as Uint8Array<ArrayBuffer>, { 'Content-Type': 'application/octet-stream', [FILE_NAME_HEADER]: encodeURIComponent(name) });

/** Exports one file (with its companions) through the save dialog; answers where it went, or null. */
export async function exportFileNative(name: string, data: Uint8Array | string, sidecars: readonly Sidecar[] = []): Promise<string | null> {
  const file: NamedFile = { name, data: toBytes(data), sidecars };
  if (isIPad()) return (await saveToTabletTarget([file]))?.reference ?? null;
  if (isAndroid()) {
    if (sidecars.length > 0) return (await exportFilesNative([file])) === null ? null : name;
    const [packed] = packFiles([file]);
    const answer = await androidCall<{ path?: string } | null>('exportFile', packed!);
    if (answer?.path) clearAndroidExportFolder();
    return answer?.path ?? null;
  }
  // Companions only travel in the JSON form (where the command refuses them).
  if (sidecars.length > 0) return invoke('export_file', { defaultName: name, data: byteArgument(file.data), sidecars: commandSidecars(sidecars) });
  return invoke('export_file', rawFile(name, file.data));
}

/** Exports several files into one chosen place; answers how many were written, or null. */
export async function exportFilesNative(files: readonly NamedFile[]): Promise<number | null> {
  if (isIPad()) return (await saveToTabletTarget(files))?.count ?? null;
  if (isAndroid()) {
    const folder = await androidChooseExportFolder();
    if (!folder) return null;
    return (await androidCall<{ count: number }>('exportFiles', { folder, files: packFiles(files) })).count;
  }
  return invoke('export_files', { files: commandFiles(files) });
}

export const printFileNative = (name: string, bytes: Uint8Array) => invoke('print_file', rawFile(name, bytes));

export interface FontEntry {
  readonly name: string;
  readonly family: string;
  readonly path: string;
}

export async function listSystemFontsNative(): Promise<FontEntry[]> {
  if (isAndroid()) return (await androidCall<{ fonts: FontEntry[] }>('listFonts')).fonts;
  return invoke('list_system_fonts');
}

export async function readSystemFontNative(path: string): Promise<Uint8Array> {
  if (isAndroid()) return decodeBytes((await androidCall<{ data: string }>('readFont', { name: path })).data);
  return answerBytes(await invoke('read_system_font', { path }));
}

/** The system's available memory in MiB, or null when it is unknown (outside the desktop shell too). */
export const availableMemoryNative = () =>
  orFallback<number | null>(null, async () => (await invoke<{ availableMiB: number | null }>('available_memory')).availableMiB);

export const pickNativeDocument = () => invoke<string | null>('pick_document');
/** The system's open dialog for a drawing or picture to import; the chosen path (made known) or null. */
export const pickNativeImport = (kind: 'svg' | 'dxf' | 'picture') => invoke<string | null>('pick_document', { kind });

export async function readOpenedFile(path: string): Promise<Uint8Array> {
  if (onTabletDocument(path)) return answerBytes(await tabletCommand('ios_read_document', { reference: path }));
  if (isAndroid()) return decodeBytes((await androidCall<{ data: string }>('readFile', { path })).data);
  return answerBytes(await invoke('read_opened_file', { path }));
}

/** Writes a file at a path the user already chose. The desktop has no such command, so there it answers false. */
export function writeKnownFile(path: string, data: Uint8Array, sidecars: readonly Sidecar[] = []): Promise<boolean> {
  return orFallback(false, async () => {
    if (onTabletDocument(path)) await writeTabletDocument(path, data);
    else if (isAndroid()) await androidCall('writeFile', { path, data: base64Bytes(data), sidecars: packSidecars(sidecars) });
    else await invoke('write_known_file', { path, data: byteArgument(data), sidecars: commandSidecars(sidecars) });
    return true;
  });
}

export interface DocEntry {
  readonly name: string;
  readonly path: string;
  readonly size: number;
  readonly modified: number;
}

export function listDocuments(): Promise<DocEntry[]> {
  return orFallback<DocEntry[]>([], async () =>
    isAndroid() ? (await androidCall<{ documents: DocEntry[] }>('listDocuments')).documents : invoke('list_documents'),
  );
}

export const readDocumentPreview = (path: string) => orFallback<string | null>(null, () => invoke('document_preview', { path }));

export function renameKnownFile(path: string, newName: string): Promise<string | null> {
  return orFallback<string | null>(null, async () => {
    if (onTabletDocument(path)) {
      const answer = await tabletCommand<{ reference: string }>('ios_document', { request: { action: 'rename', reference: path, name: newName } });
      return answer.reference;
    }
    if (isAndroid()) return (await androidCall<{ path: string }>('renameFile', { path, name: newName })).path;
    return invoke('rename_known_file', { path, newName });
  });
}

export function deleteKnownFile(path: string): Promise<boolean> {
  return orFallback(false, async () => {
    await (isAndroid() ? androidCall('deleteFile', { path }) : invoke('delete_known_file', { path }));
    return true;
  });
}

/** Copies a file into the Documents folder. The desktop has no such command, so there it answers null. */
export function copyIntoDocuments(path: string): Promise<string | null> {
  return orFallback<string | null>(null, async () =>
    isAndroid() ? (await androidCall<{ path: string }>('copyIntoDocuments', { path })).path : invoke('copy_into_documents', { path }),
  );
}

/** Tablet shells only: hides or shows the system status bar; failures are ignored. */
export async function setStatusBarHidden(hidden: boolean): Promise<void> {
  const env = currentPlatform();
  if (!env.shell || !isTablet(env)) return;
  await (isIPad(env) ? tabletPlugin('set_status_bar_hidden', { payload: { hidden } }) : androidCall('setStatusBarHidden', { hidden })).catch(() => undefined);
}

/** Tablet shells only: colours the system status bar for the appearance; failures are ignored. */
export async function setStatusBarTheme(appearance: string, theme: string): Promise<void> {
  const env = currentPlatform();
  if (!env.shell || !isTablet(env)) return;
  await (
    isIPad(env) ? tabletPlugin('set_status_bar_theme', { payload: { appearance, theme } }) : androidCall('setStatusBarTheme', { appearance, theme })
  ).catch(() => undefined);
}

/**
 * Hands files opened by the system (double-click, a second launch, the
 * command line) to `handler`. Each "open-files" event drains the native queue;
 * drains run one after the other, so no file is handed over twice. The first
 * drain runs at once (and its failure reaches the caller); failures of later
 * drains are dropped. Answers the unsubscribe action.
 */
export async function onOpenedFiles(handler: (paths: string[]) => unknown): Promise<() => void> {
  if (!isShell()) return () => undefined;
  const android = isAndroid();
  let chain: Promise<void> = Promise.resolve();
  const drain = (eventPaths?: unknown) => {
    chain = chain
      .catch(() => undefined)
      .then(async () => {
        const paths = android ? eventPaths : await invoke('opened_files');
        if (Array.isArray(paths) && paths.length > 0) await handler(paths as string[]);
      });
    return chain;
  };
  const unlisten = listen('open-files', (payload) => void drain(payload).catch(() => undefined));
  if (!android) {
    try {
      await drain();
    } catch (error) {
      unlisten();
      throw error;
    }
  }
  return unlisten;
}
