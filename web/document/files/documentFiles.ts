// The page side of document files: the one save pipeline every project and
// stitch-document save goes through, and the decoder that turns an opened
// file's bytes into its JSON text.
//
// The native side seals, places and writes: a save prepares a sealed copy
// (document_prepare), publishes it to its file (document_publish) and always
// discards the prepared copy (document_discard). Saves of one tab run one
// after another, chained by their serial key ("project:" or "stitch:" and
// the tab id), so the native side never sees two saves of one document at
// once. Every native failure reaches the caller as a ProtectedDocumentError.
//
//   const path = await saveProtectedDocument('project', json, preview, 'Rose.kiv', tab.filePath, `project:${tab.id}`, false);
//   if (path === null) return;   // the user cancelled
//   const text = decodeDocumentBytes(await readOpenedFile(path));
import { answerBytes, base64Bytes } from '../../platform/bytes';
import { renameKnownFile } from '../../platform/bridge';
import { translate } from '../../platform/i18n';
import { invoke } from '../../platform/ipc';
import { isIPad, isShell, isTablet } from '../../platform/platform';
import { chooseTabletTarget, noteTabletDisplayPath } from '../../platform/tabletBridge';

/** A native document failure: `code` as received, the message translated ("documents.io" for codes of other families). */
export class ProtectedDocumentError extends Error {
  override readonly name = 'ProtectedDocumentError';
  constructor(readonly code: string) {
    super(translate(code.startsWith('documents.') ? code : 'documents.io'));
  }
}

/** Calls a native document command; any failure becomes a ProtectedDocumentError. */
export async function callDocumentCommand<T = unknown>(command: string, args: object): Promise<T> {
  try {
    return await invoke<T>(command, args);
  } catch (error) {
    const code = typeof error === 'string' ? error : error instanceof Error ? error.message : 'documents.io';
    throw new ProtectedDocumentError(code);
  }
}

/** The first bytes of a sealed document container. */
const CONTAINER_MAGIC = Uint8Array.from([0x52, 0x49, 0x5a, 0x4f, 0x44, 0x55, 0x31, 0x00]); // "RIZODU1" and a zero byte

const isSealed = (bytes: Uint8Array) => bytes.length >= CONTAINER_MAGIC.length && CONTAINER_MAGIC.every((b, i) => bytes[i] === b);

/** UTF-8 text without a leading byte-order mark (the decoder drops one, a second is removed here). */
function utf8Text(bytes: Uint8Array): string {
  const text = new TextDecoder('utf-8').decode(bytes);
  return text.startsWith('\ufeff') ? text.slice(1) : text;
}

/**
 * The JSON text of a document file. Plain files are decoded here; a sealed
 * container is opened by the native side (outside the shell that fails with
 * "documents.nativeRequired").
 */
export async function decodeDocumentBytes(bytes: Uint8Array): Promise<string> {
  if (!isSealed(bytes)) return utf8Text(bytes);
  if (!isShell()) throw new ProtectedDocumentError('documents.nativeRequired');
  const answer = await callDocumentCommand('document_decode', { data: base64Bytes(bytes) });
  return utf8Text(answerBytes(answer));
}

export type DocumentKind = 'project' | 'stitch';

interface PreparedDocument {
  readonly documentId: string;
}

interface Publication {
  readonly path?: string;
  readonly reference?: string;
  readonly displayPath?: string;
}

/** Failures after which a save forgets the known path and asks for a place once more. */
const ACCESS_FAILURES = new Set(['documents.access', 'iosDocuments.error.access', 'iosDocuments.error.unavailable']);

/** Per serial key: the promise of the last save started, and the path of the last save that succeeded. */
const saveChains = new Map<string, Promise<unknown>>();
const lastSavedPaths = new Map<string, string>();

/** The last segment of a path or document reference, URL-decoded when it can be. */
function lastSegment(path: string): string {
  const segment = path.split(/[/\\]/).pop() ?? '';
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

/** Asks the tablet for a place on an iPad; elsewhere there is no target. Answers undefined when the user cancelled. */
async function tabletTarget(name: string, path: string | null): Promise<string | null | undefined> {
  if (!isIPad() || path !== null) return null;
  const target = await chooseTabletTarget([name], 'project');
  return target ? target.targetId : undefined;
}

async function publish(documentId: string, name: string, knownPath: string | null): Promise<{ answer: Publication | null; path: string | null } | null> {
  let path = knownPath;
  for (;;) {
    const targetId = await tabletTarget(name, path);
    if (targetId === undefined) return null;
    try {
      const answer = await callDocumentCommand<Publication | null>('document_publish', { documentId, name, knownPath: path, targetId });
      return { answer, path };
    } catch (error) {
      // A path the native side may no longer write (remembered from an
      // earlier run, or deleted since) gets exactly one retry without it.
      const retry = path !== null && error instanceof ProtectedDocumentError && ACCESS_FAILURES.has(error.code);
      if (!retry) throw error;
      path = null;
    }
  }
}

async function runSave(kind: DocumentKind, json: string, preview: string | null, name: string, path: string | null, serialKey: string): Promise<string | null> {
  const { documentId } = await callDocumentCommand<PreparedDocument>('document_prepare', { kind, json, preview });
  try {
    const published = await publish(documentId, name, path);
    if (!published || published.answer === null) return null;
    const { answer, path: given } = published;
    if (answer.displayPath) noteTabletDisplayPath(answer.displayPath);
    let saved = answer.path ?? answer.reference ?? given;
    if (!saved) throw new ProtectedDocumentError('documents.io');
    // The desktop renames on its side; tablets are asked to here.
    if (isTablet() && given !== null && lastSegment(saved) !== name) saved = (await renameKnownFile(saved, name)) ?? saved;
    lastSavedPaths.set(serialKey, saved);
    return saved;
  } finally {
    await callDocumentCommand('document_discard', { documentId }).catch(() => undefined);
  }
}

/**
 * Saves a document through the native side and answers the saved path (or
 * tablet document reference), or null when the user cancelled.
 *
 * `json` is the document text (a project without its preview member),
 * `preview` the PNG data URL of its picture, `name` the suggested file name
 * with extension, `knownPath` the tab's file, `serialKey` "project:" or
 * "stitch:" and the tab id, `saveAs` asks for a place even with a known path.
 */
export function saveProtectedDocument(
  kind: DocumentKind,
  json: string,
  preview: string | null | undefined,
  name: string,
  knownPath: string | null | undefined,
  serialKey: string,
  saveAs: boolean,
): Promise<string | null> {
  if (!isShell()) return Promise.reject(new ProtectedDocumentError('documents.nativeRequired'));
  const previous = saveChains.get(serialKey);
  const save = (previous ?? Promise.resolve())
    .catch(() => undefined)
    .then(() => {
      // A save queued behind another save of the same tab publishes where
      // that one just wrote, not to the path the caller knew when it started.
      const path = saveAs ? null : ((previous && lastSavedPaths.get(serialKey)) ?? knownPath ?? null);
      return runSave(kind, json, preview ?? null, name, path, serialKey);
    });
  saveChains.set(serialKey, save);
  const forget = () => {
    if (saveChains.get(serialKey) === save) saveChains.delete(serialKey);
  };
  save.then(forget, forget);
  return save;
}
