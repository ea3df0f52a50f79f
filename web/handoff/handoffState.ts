// The page's hand-off store: it drives the native hand-off service (the
// node that finds this account's other devices nearby), sends the current
// tab to one of them and follows it until it is opened there, and opens the
// copies other devices sent, each in a new tab, acknowledging each once the
// recovery slot holds it.
//
// Two counters make late answers harmless: every configuration and
// suspension moves the configuration counter, every send and cancel the
// send counter, and an answer applies only while its counter stands where
// it stood at the request. A retried send to the same peer continues the
// same transfer (same id, same snapshot); another peer starts a new one.
//
//   const handoff = handoffState();
//   await handoff.configure(true);
//   await handoff.send(peerId);
import { writable, type Readable } from 'svelte/store';

export interface Peer {
  readonly id: string;
  readonly name: string;
  readonly platform: string;
  readonly version: string;
  readonly documentTransport: number;
}

export type HandoffProgress = 'idle' | 'sending' | 'pending' | 'opened';

export interface HandoffView {
  readonly enabled: boolean;
  readonly active: boolean;
  readonly ownName: string;
  readonly busy: boolean;
  readonly peers: readonly Peer[];
  readonly error: string | null;
  readonly progress: HandoffProgress;
  readonly transferId: string | null;
}

export type HandoffKind = 'project' | 'stitch';

/** The current tab's document as it travels. */
export interface HandoffSnapshot {
  readonly kind: HandoffKind;
  readonly json: string;
}

/** A received copy waiting to be opened. */
export interface PendingItem {
  readonly id: string;
  readonly kind: string;
  readonly tabId: string;
}

/** What the store needs of the page's tabs. */
export interface HandoffTabs {
  /** The current tab's document; throws "handoff.document" when the active stitch tab has none. */
  snapshot(): HandoffSnapshot;
  isOpen(kind: HandoffKind, tabId: string): boolean;
  /** No further tab may open (project and stitch-file tabs count together). */
  limitReached(): boolean;
  /** Opens the text as a new tab under `tabId`; throws when it does not read as that kind. */
  open(kind: HandoffKind, tabId: string, text: string): void;
  /** Writes that kind's recovery slot now; throws "handoff.storage" unless it then holds the tab. */
  persist(kind: HandoffKind, tabId: string): Promise<void>;
}

export interface HandoffDeps {
  /** The page runs in the native shell and the account service is offered. */
  readonly available: () => boolean;
  readonly invoke: <T = unknown>(command: string, args?: object) => Promise<T>;
  readonly tabs: HandoffTabs;
  /** A desktop, where a hidden window still takes hand-offs. */
  readonly desktop: () => boolean;
  readonly documentVisible: () => boolean;
  /** A modal dialog other than the hand-off dialog is open. */
  readonly otherModalOpen: () => boolean;
  readonly newTransferId: () => string;
  readonly wait: (ms: number) => Promise<void>;
  readonly now: () => number;
}

export interface HandoffStore extends Readable<HandoffView> {
  get(): HandoffView;
  /** Configures the native service; `enabled` switches hand-off on or off, omitted keeps the stored choice. */
  configure(enabled?: boolean): Promise<void>;
  /** When active: reloads the peers and opens what other devices sent. */
  refresh(): Promise<void>;
  send(peerId: string): Promise<void>;
  cancel(): void;
  /** Stops the node: answers of earlier configurations are dropped and the peers forgotten. */
  suspend(): void;
  /** Forgets the retained send attempt, so the next send starts a new transfer. */
  forgetAttempt(): void;
  /** Whether a configuration or a send is running. */
  working(): boolean;
}

/** How long a sent copy may wait to be opened on the other device. */
export const OPEN_WAIT_MS = 120_000;
const STATUS_INTERVAL_MS = 1_000;

const ERROR_KEY = /^handoff\.[A-Za-z]+$/;
const TRANSFER_ID = /^[0-9a-f-]{36}$/;

/** The hand-off error key of any failure; what is not one reads as "handoff.network". */
export function handoffErrorKey(error: unknown): string {
  if (typeof error === 'string' && ERROR_KEY.test(error)) return error;
  if (error instanceof Error && ERROR_KEY.test(error.message)) return error.message;
  return 'handoff.network';
}

const INITIAL: HandoffView = {
  enabled: false,
  active: false,
  ownName: '',
  busy: false,
  peers: [],
  error: null,
  progress: 'idle',
  transferId: null,
};

interface ConfigureAnswer {
  readonly enabled?: unknown;
  readonly active?: unknown;
  readonly name?: unknown;
}

interface SendAttempt {
  readonly peerId: string;
  readonly transferId: string;
  readonly snapshot: HandoffSnapshot;
}

// Failures that are the copy's own: shown once, then the item is passed over
// for the page's life so that the copies after it still open.
const ITEM_FAULTS = new Set(['handoff.document', 'handoff.protocol']);

export function createHandoffState(deps: HandoffDeps): HandoffStore {
  const store = writable<HandoffView>(INITIAL);
  let view = INITIAL;
  const patch = (changes: Partial<HandoffView>) => store.set((view = { ...view, ...changes }));

  let configuration = 0;
  let sending = 0;
  let configuring = false;
  let attempt: SendAttempt | null = null;
  let pendingTask: Promise<void> | null = null;
  const passedOver = new Set<string>();

  const fail = (key: string): never => {
    throw new Error(key);
  };

  async function configure(enabled?: boolean): Promise<void> {
    if (!deps.available()) return;
    const n = ++configuration;
    configuring = true;
    patch({ busy: true, error: null, peers: [], ...(enabled !== undefined && { enabled }) });
    try {
      const answer = await deps.invoke<ConfigureAnswer>('handoff_configure', {
        enabled: enabled ?? null,
        visible: deps.desktop() || deps.documentVisible(),
      });
      if (n !== configuration) return;
      const active = answer?.active === true;
      patch({ enabled: answer?.enabled === true, active, ownName: typeof answer?.name === 'string' ? answer.name : '' });
      if (active) await refresh();
    } catch (error) {
      if (n === configuration) patch({ active: false, error: handoffErrorKey(error) });
    } finally {
      if (n === configuration) {
        configuring = false;
        patch({ busy: false });
      }
    }
  }

  async function openPendingTransfer(item: PendingItem): Promise<void> {
    const kind = item.kind;
    const valid = typeof item.id === 'string' && TRANSFER_ID.test(item.id) && typeof item.tabId === 'string' && item.tabId.startsWith('handoff-');
    if (!valid || (kind !== 'project' && kind !== 'stitch')) fail('handoff.protocol');
    const k = kind as HandoffKind;
    if (!deps.tabs.isOpen(k, item.tabId)) {
      if (deps.tabs.limitReached()) fail('handoff.tabs');
      const bytes = await deps.invoke<Uint8Array>('handoff_read', { transferId: item.id });
      let text: string;
      try {
        text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
        deps.tabs.open(k, item.tabId, text);
      } catch {
        fail('handoff.document');
      }
    }
    await deps.tabs.persist(k, item.tabId);
    await deps.invoke('handoff_ack', { transferId: item.id });
  }

  const mayOpen = () => view.active && deps.documentVisible();

  async function openPending(): Promise<void> {
    let items: PendingItem[];
    try {
      items = (await deps.invoke<PendingItem[]>('handoff_pending')) ?? [];
    } catch {
      return;
    }
    // A copy passed over in this round keeps its error shown while the
    // copies after it open; the next round's first success clears it.
    let passedOverNow = false;
    for (const item of Array.isArray(items) ? items : []) {
      if (!mayOpen()) return;
      if (passedOver.has(item?.id)) continue;
      try {
        await openPendingTransfer(item);
        if (!passedOverNow) patch({ error: null });
      } catch (error) {
        const key = handoffErrorKey(error);
        patch({ error: key });
        if (!ITEM_FAULTS.has(key) || typeof item?.id !== 'string') return;
        passedOver.add(item.id);
        passedOverNow = true;
      }
    }
  }

  async function refresh(): Promise<void> {
    if (!view.active) return;
    const n = configuration;
    try {
      const peers = await deps.invoke<Peer[]>('handoff_peers');
      if (n === configuration) patch({ peers: Array.isArray(peers) ? peers : [] });
    } catch (error) {
      if (n === configuration) patch({ peers: [], error: handoffErrorKey(error) });
    }
    if (pendingTask || !deps.documentVisible() || deps.otherModalOpen()) return;
    const task = openPending().finally(() => {
      if (pendingTask === task) pendingTask = null;
    });
    pendingTask = task;
    await task;
  }

  async function send(peerId: string): Promise<void> {
    if (!deps.available() || view.progress === 'sending' || view.progress === 'pending') return;
    const n = ++sending;
    let documentId: string | null = null;
    try {
      if (attempt?.peerId !== peerId) attempt = { peerId, transferId: deps.newTransferId(), snapshot: deps.tabs.snapshot() };
      const { transferId, snapshot } = attempt;
      patch({ progress: 'sending', transferId, error: null });
      const prepared = await deps.invoke<{ documentId: string }>('document_prepare', { kind: snapshot.kind, json: snapshot.json, preview: null });
      documentId = prepared.documentId;
      const answer = await deps.invoke<{ status?: unknown }>('handoff_send', { peerId, documentId, transferId });
      if (n !== sending) return;
      let status = answer?.status;
      patch({ progress: status === 'opened' ? 'opened' : 'pending' });
      const since = deps.now();
      while (status !== 'opened' && n === sending && deps.now() - since < OPEN_WAIT_MS) {
        await deps.wait(STATUS_INTERVAL_MS);
        if (n !== sending) break;
        status = await deps.invoke<string>('handoff_status', { peerId, transferId });
      }
      if (n !== sending) return;
      if (status !== 'opened') fail('handoff.pending');
      attempt = null;
      patch({ progress: 'opened' });
    } catch (error) {
      if (n === sending) patch({ progress: 'idle', error: handoffErrorKey(error) });
    } finally {
      if (documentId !== null) await deps.invoke('document_discard', { documentId }).catch(() => undefined);
    }
  }

  function cancel(): void {
    sending += 1;
    attempt = null;
    const transferId = view.transferId;
    if (transferId) deps.invoke('handoff_cancel', { transferId }).catch(() => undefined);
    patch({ progress: 'idle' });
  }

  function suspend(): void {
    configuration += 1;
    configuring = false;
    patch({ active: false, peers: [], busy: false });
    deps.invoke('handoff_suspend').catch(() => undefined);
  }

  return {
    subscribe: store.subscribe,
    get: () => view,
    configure,
    refresh,
    send,
    cancel,
    suspend,
    forgetAttempt: () => void (attempt = null),
    working: () => configuring || view.progress === 'sending' || view.progress === 'pending',
  };
}
