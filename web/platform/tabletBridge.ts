// The iPad shell: its tablet-bridge commands (documents kept by the tablet's
// document service, export targets) and its plugin commands (fonts, status bar).

import { byteArgument, answerBytes, commandFiles, type NamedFile } from './bytes';
import { DOCUMENT_REFERENCE_PREFIX, referenceRoot } from './documentReference';
import { translate } from './i18n';
import { invoke } from './ipc';
import { addFailedFont, clearFailedFonts } from './tabletFonts';

/** A failed tablet-bridge command: `code` is the bridge's error text, the message its user text. */
export class TabletBridgeError extends Error {
  override readonly name = 'TabletBridgeError';
  constructor(readonly code: string) {
    super(translate(code.startsWith('iosDocuments.') ? code : 'iosDocuments.error.unavailable'));
  }
}

/** Calls a tablet-bridge command; any failure becomes a TabletBridgeError. */
export async function tabletCommand<T = unknown>(command: string, args: object = {}): Promise<T> {
  try {
    return await invoke<T>(command, args);
  } catch (error) {
    throw new TabletBridgeError(error instanceof Error ? error.message : String(error));
  }
}

/** Calls a command of the iPad shell's own plugin. */
export const tabletPlugin = <T = unknown>(command: string, args: object = {}) => invoke<T>(`plugin:ios|${command}`, args);

export interface TabletFont {
  readonly name: string;
  readonly postScriptName: string;
  readonly [field: string]: unknown;
}

export async function listIosFontsNative(retryFailed = false): Promise<TabletFont[]> {
  const answer = await tabletPlugin<{ fonts?: TabletFont[]; failures?: unknown[] } | null>('list_fonts', { retryFailed });
  if (retryFailed) clearFailedFonts();
  for (const failure of answer?.failures ?? []) addFailedFont(failure);
  return answer?.fonts ?? [];
}

export async function pickIosFontNative(): Promise<TabletFont | null> {
  const answer = await tabletPlugin<{ fonts?: TabletFont[] } | null>('pick_font');
  return answer?.fonts?.[0] ?? null;
}

export const readIosFontNative = async (name: string) => answerBytes(await tabletPlugin('read_font', { payload: { name } }));
export const previewIosFontNative = (name: string) => tabletPlugin('preview_font', { payload: { name } });

export interface TabletTarget {
  readonly targetId: string;
  readonly displayPath: string;
}

export async function chooseTabletTarget(names: readonly string[], kind = 'export'): Promise<TabletTarget | null> {
  const answer = await tabletCommand<{ cancelled?: boolean; targetId?: string; displayPath?: string } | null>('ios_document', {
    request: {
      action: 'chooseTarget',
      names,
      kind,
      replaceTitle: translate('iosDocuments.replaceTitle'),
      replaceAction: translate('iosDocuments.replaceAction'),
      cancelAction: translate('common.cancel'),
    },
  });
  if (!answer || answer.cancelled || !answer.targetId) return null;
  return { targetId: answer.targetId, displayPath: answer.displayPath ?? '' };
}

const PROJECT_FILE = /\.(kiv|tessal|loomquill|lqstitch)$/i;
let lastDisplayPath = '';

/** Where the last tablet save went, for the hint after an export. */
export const lastTabletDisplayPath = () => lastDisplayPath;

/** Remembers where a document save went; only a non-empty path replaces the last one. */
export function noteTabletDisplayPath(path: string): void {
  if (path) lastDisplayPath = path;
}

const companionName = (name: string, ext: string) => {
  const dot = name.lastIndexOf('.');
  return `${dot > 0 ? name.slice(0, dot) : name}.${ext}`;
};

export interface TabletSaveAnswer {
  readonly displayPath?: string;
  readonly count?: number;
  readonly reference?: string;
}

/** Asks for a destination for every file and companion, then saves them there; null when none was chosen. */
export async function saveToTabletTarget(files: readonly NamedFile[]): Promise<TabletSaveAnswer | null> {
  const kind = files.length === 1 && PROJECT_FILE.test(files[0]!.name) ? 'project' : 'export';
  const names = files.flatMap((f) => [f.name, ...(f.sidecars ?? []).map((s) => companionName(f.name, s.ext))]);
  const target = await chooseTabletTarget(names, kind);
  if (!target) return null;
  const answer = await tabletCommand<TabletSaveAnswer>('ios_save_files', { targetId: target.targetId, files: commandFiles(files) });
  if (answer?.displayPath !== undefined) lastDisplayPath = answer.displayPath;
  return answer;
}

export async function openTabletDocuments(): Promise<string[]> {
  const answer = await tabletCommand<{ paths?: string[] } | null>('ios_document', { request: { action: 'open', kind: 'project' } });
  return answer?.paths ?? [];
}

export async function adoptTabletDocument(path: string): Promise<string> {
  if (path.startsWith(DOCUMENT_REFERENCE_PREFIX)) return path;
  return (await tabletCommand<{ reference: string }>('ios_adopt_document', { path })).reference;
}

export const stageTabletMedia = (name: string, data: Uint8Array) => tabletCommand('ios_stage_media', { name, data: byteArgument(data) });

export const readTabletCompanion = async (reference: string) => answerBytes(await tabletCommand('ios_read_companion', { reference }));

const pendingWrites = new Map<string, Promise<unknown>>();

/**
 * Writes a document through the tablet bridge. Writes to one document (and its
 * companions, which share the reference root) go out one at a time and in
 * order, even when an earlier one fails; other documents are not held up.
 */
export function writeTabletDocument(reference: string, data: Uint8Array): Promise<unknown> {
  const root = referenceRoot(reference);
  const previous = pendingWrites.get(root) ?? Promise.resolve();
  const write = previous.catch(() => undefined).then(() => tabletCommand('ios_write_document', { reference, data: byteArgument(data) }));
  pendingWrites.set(root, write);
  const forget = () => {
    if (pendingWrites.get(root) === write) pendingWrites.delete(root);
  };
  write.then(forget, forget);
  return write;
}
