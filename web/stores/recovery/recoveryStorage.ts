// The page's view of the four recovery slots: get, set and remove as in the
// page's local storage, answered at once from a copy the page keeps, while
// every change travels on to the native slot in the background.
//
// `beginRecovery` asks the native side once for its generation token and
// reads all four slots into the copy; from then on every write carries the
// token and a rising revision, so a write from an older page instance, or one
// overtaken by a newer write, is refused natively (it answers false) and
// never puts old text over new. Outside the native shell the copy is all
// there is: the slots live in memory for the life of the page.
//
//   const storage = createRecoveryStorage();
//   await storage.beginRecovery(() => toast('failed'));
//   storage.setItem('loomquill:recent', text);   // the copy now, the slot soon
//   storage.getItem('loomquill:recent');         // the new text, even while the write runs
//   await storage.flushSlotWrites();
import { answerBytes } from '../../platform/bytes';
import { invoke as invokeCommand } from '../../platform/ipc';
import { isShell } from '../../platform/platform';
import { readStored, removeStored } from '../../platform/storage';
import { ProtectedDocumentError } from '../../document/files/documentFiles';
import { parseProject } from '../../document/files/projectDocument';
import { parseStitchDocument } from '../../document/stitchFiles/stitchDocument';

export const AUTOSAVE_SLOT = 'loomquill.autosave';
export const ACTIVE_TAB_SLOT = 'loomquill.autosave.active';
export const STITCH_SESSION_SLOT = 'loomquill.stitchSession';
export const RECENT_SLOT = 'loomquill:recent';

/** The slot names, in the order the native side knows them. */
export const recoverySlots = [AUTOSAVE_SLOT, ACTIVE_TAB_SLOT, STITCH_SESSION_SLOT, RECENT_SLOT] as const;
export type RecoverySlot = (typeof recoverySlots)[number];

const isRecoverySlot = (slot: string): slot is RecoverySlot => (recoverySlots as readonly string[]).includes(slot);

/** The page's local storage as the migration reads and clears it. */
export interface LegacyStorage {
  read(key: string): string | null;
  remove(key: string): void;
}

export interface RecoveryStorageOptions {
  readonly invoke?: <T>(command: string, args?: object) => Promise<T>;
  /** Whether the page runs inside the native shell. */
  readonly shell?: () => boolean;
  readonly legacy?: LegacyStorage;
}

export type RecoveryStorage = ReturnType<typeof createRecoveryStorage>;

const pageLocalStorage: LegacyStorage = { read: readStored, remove: removeStored };

const asError = (error: unknown) => (error instanceof Error ? error : new Error(String(error)));

/**
 * Whether a text that an older version kept in local storage reads as what
 * its slot holds; throws the reader's error when it does not.
 */
export function checkLegacySlot(slot: string, text: string): void {
  if (slot === ACTIVE_TAB_SLOT) return;
  const value: unknown = JSON.parse(text);
  const tabs = (v: unknown): unknown[] | null =>
    typeof v === 'object' && v !== null && Array.isArray((v as { tabs?: unknown }).tabs) ? (v as { tabs: unknown[] }).tabs : null;
  const member = (entry: unknown, key: string): string => {
    const field = typeof entry === 'object' && entry !== null ? (entry as Record<string, unknown>)[key] : undefined;
    if (typeof field !== 'string') throw new Error(`missing ${key}`);
    return field;
  };
  switch (slot) {
    case RECENT_SLOT:
      if (!Array.isArray(value)) throw new Error('recent projects are not a list');
      for (const entry of value) parseProject(member(entry, 'content'));
      return;
    case STITCH_SESSION_SLOT: {
      const list = tabs(value);
      if (!list) throw new Error('stitch session without tabs');
      for (const entry of list) parseStitchDocument(member(entry, 'doc'));
      return;
    }
    case AUTOSAVE_SLOT: {
      const list = tabs(value);
      if (!list) parseProject(text);
      else for (const entry of list) parseProject(member(entry, 'project'));
      return;
    }
    default:
      throw new Error(`unknown recovery slot ${slot}`);
  }
}

export function createRecoveryStorage(options: RecoveryStorageOptions = {}) {
  const invoke = options.invoke ?? (<T>(command: string, args?: object) => invokeCommand<T>(command, args));
  const shell = options.shell ?? (() => isShell());
  const legacy = options.legacy ?? pageLocalStorage;

  let copy = new Map<string, string>();
  let token = '';
  let production = false;
  let revision = 0;
  const pending = new Set<Promise<unknown>>();
  let toMigrate = new Map<string, string>();
  let toArchive = new Map<string, string>();
  let onWriteError: (error: Error) => void = () => undefined;
  let start: Promise<void> | null = null;

  async function readSlot(slot: string): Promise<string | null> {
    const bytes = answerBytes(await invoke('recovery_read', { slot }));
    return bytes.length === 0 ? null : new TextDecoder().decode(bytes);
  }

  /** The native write with the next revision: true when stored, false when refused as stale. */
  async function writeSlot(slot: string, text: string | null): Promise<boolean> {
    if (!token || !isRecoverySlot(slot)) throw new ProtectedDocumentError('documents.invalid');
    revision += 1;
    const answer = await invoke<unknown>('recovery_write', { slot, text, token, revision });
    return answer === true;
  }

  /** Counts the write as pending until it settles. */
  function track<T>(write: Promise<T>): Promise<T> {
    pending.add(write);
    const settle = () => pending.delete(write);
    write.then(settle, settle);
    return write;
  }

  function queueSlotWrite(slot: string, text: string | null): void {
    track(writeSlot(slot, text)).catch((error: unknown) => onWriteError(asError(error)));
  }

  /** Puts the text into the copy; answers whether a native write must follow. */
  function change(slot: string, text: string | null): boolean {
    if (shell() && !token) throw new ProtectedDocumentError('documents.nativeRequired');
    if (text === null) copy.delete(slot);
    else copy.set(slot, text);
    return token !== '';
  }

  const storage = {
    getItem: (slot: string): string | null => copy.get(slot) ?? null,
    setItem(slot: string, text: string): void {
      if (change(slot, text)) queueSlotWrite(slot, text);
    },
    removeItem(slot: string): void {
      if (change(slot, null)) queueSlotWrite(slot, null);
    },
    /**
     * Like setItem (null removes), but the caller waits for the native write:
     * resolves true when stored or refused as stale (a newer write holds the
     * slot), rejects when the write failed. A failure is the caller's to
     * handle and is not reported through the write-error callback.
     */
    async storeItem(slot: string, text: string | null): Promise<boolean> {
      if (!change(slot, text)) return true;
      await track(writeSlot(slot, text));
      return true;
    },
    readSlot,
    writeSlot,
    queueSlotWrite,
    /** Settles when every write started before the call has settled; never rejects. */
    async flushSlotWrites(): Promise<void> {
      await Promise.allSettled([...pending]);
    },
    /** Whether the page holds a generation token (native writes are possible). */
    hasToken: () => token !== '',
    beginRecovery(callback: (error: Error) => void): Promise<void> {
      onWriteError = callback;
      start ??= begin().catch((error: unknown) => {
        start = null;
        token = '';
        throw error;
      });
      return start;
    },
    async migrateLegacySlots(): Promise<void> {
      if (!production) return;
      for (const [slot, text] of [...toArchive]) {
        await invoke('recovery_archive', { slot, text });
        if (legacy.read(slot) === text) legacy.remove(slot);
        toArchive.delete(slot);
      }
      for (const [slot, text] of [...toMigrate]) {
        try {
          checkLegacySlot(slot, text);
        } catch {
          // Unreadable data is kept aside before it goes on as it is.
          await invoke('recovery_archive', { slot, text });
        }
        const stored = await writeSlot(slot, text);
        if (!stored || (await readSlot(slot)) !== text) throw new ProtectedDocumentError('documents.io');
        if (legacy.read(slot) === text) legacy.remove(slot);
        toMigrate.delete(slot);
      }
    },
  };

  async function begin(): Promise<void> {
    if (!shell()) return;
    const generation = await invoke<{ production: boolean; token: string }>('recovery_begin');
    const texts = await Promise.all(recoverySlots.map((slot) => readSlot(slot)));
    const found = new Map<string, string>();
    const migrate = new Map<string, string>();
    const archive = new Map<string, string>();
    recoverySlots.forEach((slot, i) => {
      const text = texts[i] ?? null;
      const local = generation.production ? legacy.read(slot) : null;
      if (text !== null) {
        found.set(slot, text);
        if (local !== null) archive.set(slot, local);
      } else if (local !== null) {
        found.set(slot, local);
        migrate.set(slot, local);
      }
    });
    copy = found;
    toMigrate = migrate;
    toArchive = archive;
    token = generation.token;
    production = generation.production === true;
  }

  return storage;
}

let instance: RecoveryStorage | null = null;

/** The page's one recovery storage. */
export function recoveryStorage(): RecoveryStorage {
  instance ??= createRecoveryStorage();
  return instance;
}
