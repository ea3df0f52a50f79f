// Hand-off's page rules on a fake shell: the store's configuration, sends and
// opening of received copies, the lifecycle's sign-in, visibility and timer
// rules, and the page's tabs: the recovery slot a received copy must reach
// before its acknowledgement.
import { writable } from 'svelte/store';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { serializeProject } from '../document/files/projectDocument';
import { serializeStitchDocument, type StitchDocument } from '../document/stitchFiles/stitchDocument';
import { projectWith, square, testSettings, useTestEngine } from '../document/testing/fixtures';
import { createProjectStore } from '../stores/project/projectStore';
import { AUTOSAVE_SLOT, createRecoveryStorage, STITCH_SESSION_SLOT } from '../stores/recovery/recoveryStorage';
import { fakeRecoverySlots, memoryLegacy, type FakeSlots } from '../stores/recovery/testing/fakeRecoverySlots';
import type { StitchFileServices } from '../stores/stitchFile/stitchFileCore';
import { createStitchFileStore } from '../stores/stitchFile/stitchFileStore';
import { startHandoffLifecycle, LIFECYCLE_TICK_MS, RECONFIGURE_MS, type SignedIn } from './handoffLifecycle';
import { createHandoffState, handoffErrorKey, OPEN_WAIT_MS, type HandoffDeps, type HandoffKind, type PendingItem } from './handoffState';
import { pageHandoffTabs } from './pageHandoff';

const ID = (n: number) => `${String(n).padStart(8, '0')}-0000-4000-8000-000000000000`;
const PEER = { id: 'peer-b', name: 'Desk', platform: 'linux', version: '1.0.15', documentTransport: 1 };
const PEER_C = { ...PEER, id: 'peer-c', name: 'Laptop' };

type Handler = (args: Record<string, unknown>) => unknown;

/** A native side answering each command through `handlers`; every call is logged. */
function fakeShell(handlers: Record<string, Handler> = {}) {
  const calls: [string, Record<string, unknown>][] = [];
  const defaults: Record<string, Handler> = {
    handoff_configure: (a) => ({ enabled: a.enabled ?? true, active: a.enabled !== false, name: 'This PC' }),
    handoff_peers: () => [PEER],
    handoff_pending: () => [],
    handoff_suspend: () => null,
    handoff_cancel: () => null,
    document_prepare: () => ({ documentId: 'doc-1' }),
    document_discard: () => null,
    handoff_send: () => ({ status: 'pending' }),
    handoff_status: () => 'opened',
    handoff_read: () => new TextEncoder().encode('{"design":1}'),
    handoff_ack: () => null,
  };
  const invoke = async <T>(command: string, args: object = {}): Promise<T> => {
    calls.push([command, args as Record<string, unknown>]);
    const handler = handlers[command] ?? defaults[command];
    if (!handler) throw new Error(`unexpected ${command}`);
    return (await handler(args as Record<string, unknown>)) as T;
  };
  const named = (command: string) => calls.filter(([c]) => c === command).map(([, a]) => a);
  return { invoke, calls, named };
}

/** Tabs of both kinds by id, opened from text; `json` is what the current tab's snapshot gives. */
function fakeTabs() {
  const open = new Map<string, HandoffKind>();
  const tabs = {
    open,
    json: 'first',
    limit: 10,
    persisted: [] as string[],
    persistFails: false,
    snapshot: () => ({ kind: 'project' as const, json: tabs.json }),
    isOpen: (kind: HandoffKind, id: string) => open.get(id) === kind,
    limitReached: () => open.size >= tabs.limit,
    openTab(kind: HandoffKind, id: string, text: string) {
      if (text !== '{"design":1}') throw new Error('unreadable');
      open.set(id, kind);
    },
    async persist(_kind: HandoffKind, id: string) {
      if (tabs.persistFails) throw new Error('handoff.storage');
      tabs.persisted.push(id);
    },
  };
  return tabs;
}

function setup(handlers: Record<string, Handler> = {}, overrides: Partial<HandoffDeps> = {}) {
  const shell = fakeShell(handlers);
  const tabs = fakeTabs();
  let clock = 0;
  let ids = 0;
  const store = createHandoffState({
    available: () => true,
    invoke: shell.invoke,
    tabs: { ...tabs, open: tabs.openTab },
    desktop: () => true,
    documentVisible: () => true,
    otherModalOpen: () => false,
    newTransferId: () => ID(++ids),
    // Waiting moves the clock instead of the time.
    wait: async (ms) => void (clock += ms),
    now: () => clock,
    ...overrides,
  });
  return { store, shell, tabs };
}

const item = (n: number, kind = 'project'): PendingItem => ({ id: ID(n), kind, tabId: `handoff-${ID(n)}` });

describe('handoffErrorKey', () => {
  it.each([
    ['handoff.busy', 'handoff.busy'],
    [new Error('handoff.tabs'), 'handoff.tabs'],
    ['documents.io', 'handoff.network'],
    [new Error('documents.invalid'), 'handoff.network'],
    ['handoff.', 'handoff.network'],
    ['handoff.bad key', 'handoff.network'],
    [null, 'handoff.network'],
  ])('%s is shown as %s', (error, key) => expect(handoffErrorKey(error)).toBe(key));
});

describe('configure', () => {
  it('takes the answer, lists the peers and keeps the stored choice when called without one', async () => {
    const { store, shell } = setup();
    await store.configure();
    expect(shell.named('handoff_configure')).toEqual([{ enabled: null, visible: true }]);
    expect(store.get()).toMatchObject({ enabled: true, active: true, ownName: 'This PC', busy: false, peers: [PEER], error: null });
  });

  it('shows a failure as its key and leaves the node inactive', async () => {
    const { store } = setup({ handoff_configure: () => Promise.reject(new Error('handoff.authentication')) });
    await store.configure(true);
    expect(store.get()).toMatchObject({ enabled: true, active: false, busy: false, error: 'handoff.authentication' });
  });

  it('drops an answer that lands after a suspension', async () => {
    let answer!: (value: unknown) => void;
    const { store } = setup({ handoff_configure: () => new Promise((done) => (answer = done)) });
    const configuring = store.configure(true);
    store.suspend();
    answer({ enabled: true, active: true, name: 'Late' });
    await configuring;
    expect(store.get()).toMatchObject({ active: false, ownName: '', busy: false, peers: [] });
  });

  it('does nothing where hand-off is not offered', async () => {
    const { store, shell } = setup({}, { available: () => false });
    await store.configure(true);
    await store.send(PEER.id);
    expect(shell.calls).toEqual([]);
    expect(store.get().progress).toBe('idle');
  });
});

describe('opening received copies', () => {
  it('opens each copy once in a new tab, keeps it in the slot, then acknowledges it', async () => {
    const { store, shell, tabs } = setup({ handoff_pending: () => [item(1), item(2, 'stitch')] });
    await store.configure();
    expect([...tabs.open]).toEqual([
      [`handoff-${ID(1)}`, 'project'],
      [`handoff-${ID(2)}`, 'stitch'],
    ]);
    expect(tabs.persisted).toEqual([`handoff-${ID(1)}`, `handoff-${ID(2)}`]);
    expect(shell.named('handoff_ack')).toEqual([{ transferId: ID(1) }, { transferId: ID(2) }]);
  });

  it('acknowledges a copy whose tab is already open without reading or opening it again', async () => {
    const { store, shell, tabs } = setup({ handoff_pending: () => [item(1)] });
    tabs.open.set(`handoff-${ID(1)}`, 'project');
    await store.configure();
    expect(shell.named('handoff_read')).toEqual([]);
    expect(tabs.open.size).toBe(1);
    expect(shell.named('handoff_ack')).toEqual([{ transferId: ID(1) }]);
  });

  it('keeps a copy waiting while 10 tabs are open and opens it at the refresh after a tab closed', async () => {
    const { store, shell, tabs } = setup({ handoff_pending: () => [item(1)] });
    for (let i = 0; i < 10; i++) tabs.open.set(`tab-${i}`, 'project');
    await store.configure();
    expect(store.get().error).toBe('handoff.tabs');
    expect(shell.named('handoff_read')).toEqual([]);
    tabs.open.delete('tab-0');
    await store.refresh();
    expect(store.get().error).toBeNull();
    expect(tabs.isOpen('project', `handoff-${ID(1)}`)).toBe(true);
    expect(shell.named('handoff_ack')).toHaveLength(1);
  });

  it('shows a copy that cannot be opened once, passes over it from then on and opens the next', async () => {
    const bodies: Record<string, Uint8Array> = { [ID(1)]: new TextEncoder().encode('not a design'), [ID(3)]: new TextEncoder().encode('{"design":1}') };
    const { store, shell, tabs } = setup({
      handoff_pending: () => [item(1), { ...item(2), tabId: 'elsewhere' }, item(3)],
      handoff_read: (a) => bodies[a.transferId as string],
    });
    const shown: string[] = [];
    const unsubscribe = store.subscribe(({ error }) => {
      if (error !== null && error !== shown.at(-1)) shown.push(error);
    });
    await store.configure();
    unsubscribe();
    expect(tabs.isOpen('project', `handoff-${ID(3)}`)).toBe(true);
    expect(shell.named('handoff_ack')).toEqual([{ transferId: ID(3) }]);
    // Each passed-over copy shows its own error, and the copy opened after
    // them does not clear what the last one showed.
    expect(shown).toEqual(['handoff.document', 'handoff.protocol']);
    expect(store.get().error).toBe('handoff.protocol');
    await store.refresh();
    expect(shell.named('handoff_read').map((a) => a.transferId)).toEqual([ID(1), ID(3)]);
    expect(store.get().error).toBeNull();
  });

  it('does not acknowledge a copy the recovery slot does not hold, and stops the round there', async () => {
    const { store, shell, tabs } = setup({ handoff_pending: () => [item(1), item(2)] });
    tabs.persistFails = true;
    await store.configure();
    expect(store.get().error).toBe('handoff.storage');
    expect(shell.named('handoff_ack')).toEqual([]);
    expect(shell.named('handoff_read')).toHaveLength(1);
  });

  it('opens nothing while another modal dialog is open or the document is hidden', async () => {
    for (const overrides of [{ otherModalOpen: () => true }, { documentVisible: () => false }]) {
      const { store, shell } = setup({ handoff_pending: () => [item(1)] }, overrides);
      await store.configure();
      expect(shell.named('handoff_pending')).toEqual([]);
    }
  });
});

describe('send', () => {
  it('prepares the current tab, sends it, follows it to "opened" and discards the prepared copy', async () => {
    const statuses = ['pending', 'unknown', 'opened'];
    const { store, shell } = setup({ handoff_status: () => statuses.shift() });
    await store.configure();
    await store.send(PEER.id);
    expect(shell.named('document_prepare')).toEqual([{ kind: 'project', json: 'first', preview: null }]);
    expect(shell.named('handoff_send')).toEqual([{ peerId: PEER.id, documentId: 'doc-1', transferId: ID(1) }]);
    expect(shell.named('handoff_status')).toHaveLength(3);
    expect(shell.named('document_discard')).toEqual([{ documentId: 'doc-1' }]);
    expect(store.get()).toMatchObject({ progress: 'opened', transferId: ID(1), error: null });
  });

  it('ends with "handoff.pending" when the copy is not opened within 120 s', async () => {
    const { store, shell } = setup({ handoff_status: () => 'pending' });
    await store.send(PEER.id);
    expect(store.get()).toMatchObject({ progress: 'idle', error: 'handoff.pending' });
    expect(shell.named('handoff_status')).toHaveLength(OPEN_WAIT_MS / 1000);
  });

  it('retries to the same peer with the same transfer and snapshot, and to another peer with new ones', async () => {
    let fail = true;
    const { store, shell, tabs } = setup({ handoff_send: () => (fail ? Promise.reject(new Error('handoff.connection')) : { status: 'opened' }) });
    await store.send(PEER.id);
    expect(store.get()).toMatchObject({ progress: 'idle', error: 'handoff.connection' });
    tabs.json = 'changed since';
    await store.send(PEER.id);
    await store.send(PEER_C.id);
    fail = false;
    await store.send(PEER_C.id);
    const sent = shell.named('handoff_send').map((a) => [a.peerId, a.transferId]);
    expect(sent).toEqual([
      [PEER.id, ID(1)],
      [PEER.id, ID(1)],
      [PEER_C.id, ID(2)],
      [PEER_C.id, ID(2)],
    ]);
    expect(shell.named('document_prepare').map((a) => a.json)).toEqual(['first', 'first', 'changed since', 'changed since']);
    expect(store.get().progress).toBe('opened');
    await store.send(PEER_C.id);
    expect(shell.named('handoff_send').at(-1)!.transferId).toBe(ID(3));
  });

  it('shows a preparation failure as "handoff.network" and ignores a second send while one runs', async () => {
    const { store, shell } = setup({ document_prepare: () => Promise.reject(new Error('documents.io')) });
    const first = store.send(PEER.id);
    await store.send(PEER.id);
    await first;
    expect(shell.named('document_prepare')).toHaveLength(1);
    expect(store.get()).toMatchObject({ progress: 'idle', error: 'handoff.network' });
    expect(shell.named('document_discard')).toEqual([]);
  });

  it('cancel stops following the send, and the late answer changes nothing', async () => {
    let answer!: (value: unknown) => void;
    const { store, shell } = setup({ handoff_send: () => new Promise((done) => (answer = done)) });
    const sending = store.send(PEER.id);
    await vi.waitFor(() => expect(shell.named('handoff_send')).toHaveLength(1));
    store.cancel();
    answer({ status: 'opened' });
    await sending;
    expect(shell.named('handoff_cancel')).toEqual([{ transferId: ID(1) }]);
    expect(store.get().progress).toBe('idle');
    expect(shell.named('handoff_status')).toEqual([]);
    expect(shell.named('document_discard')).toHaveLength(1);
  });
});

describe('the lifecycle', () => {
  function lifecycle(options: { desktop?: boolean; profile?: SignedIn['profile']; handlers?: Record<string, Handler> } = {}) {
    const { store, shell } = setup(options.handlers);
    const account = writable<SignedIn>({ profile: options.profile === undefined ? { accountId: 'a1', environment: 'production' } : options.profile });
    const doc = new EventTarget();
    const win = new EventTarget();
    let visible = true;
    let tick: () => void = () => {};
    let clock = 0;
    const stop = startHandoffLifecycle({
      store,
      available: () => true,
      account,
      desktop: () => options.desktop ?? true,
      documentVisible: () => visible,
      document: doc,
      window: win,
      setInterval: (run, ms) => {
        expect(ms).toBe(LIFECYCLE_TICK_MS);
        tick = run;
        return 1;
      },
      clearInterval: () => (tick = () => {}),
      now: () => clock,
    });
    const hide = () => {
      visible = false;
      doc.dispatchEvent(new Event('visibilitychange'));
    };
    return { store, shell, account, win, hide, stop, tick: () => tick(), advance: (ms: number) => (clock += ms) };
  }
  const settle = () => new Promise((done) => setTimeout(done, 0));

  it('configures at start when signed in, and suspends after sign-out with the running send cancelled', async () => {
    const { store, shell, account } = lifecycle({ handlers: { handoff_send: () => new Promise(() => {}) } });
    await settle();
    expect(store.get().active).toBe(true);
    void store.send(PEER.id);
    await settle();
    expect(store.get().progress).toBe('sending');
    account.set({ profile: null });
    expect(store.get()).toMatchObject({ active: false, peers: [], progress: 'idle' });
    expect(shell.named('handoff_suspend')).toHaveLength(1);
    expect(shell.named('handoff_cancel')).toEqual([{ transferId: ID(1) }]);
  });

  it('suspends when a tablet hides the window, and not on a desktop', async () => {
    for (const desktop of [true, false]) {
      const { store, shell, hide } = lifecycle({ desktop });
      await settle();
      hide();
      await settle();
      expect([desktop, store.get().active]).toEqual([desktop, desktop]);
      expect(shell.named('handoff_suspend')).toHaveLength(desktop ? 0 : 1);
    }
  });

  it('refreshes every tick and configures anew after six hours', async () => {
    const { shell, tick, advance, win } = lifecycle();
    await settle();
    tick();
    await settle();
    expect(shell.named('handoff_configure')).toHaveLength(1);
    expect(shell.named('handoff_peers')).toHaveLength(2);
    advance(RECONFIGURE_MS + 1);
    tick();
    await settle();
    expect(shell.named('handoff_configure')).toHaveLength(2);
    win.dispatchEvent(new Event('online'));
    await settle();
    expect(shell.named('handoff_configure')).toHaveLength(3);
  });

  it('suspends without a profile at start, and its undo stops the timer and suspends', async () => {
    const { shell, stop, tick } = lifecycle({ profile: null });
    expect(shell.named('handoff_suspend')).toHaveLength(1);
    stop();
    tick();
    await settle();
    expect(shell.named('handoff_suspend')).toHaveLength(2);
    expect(shell.named('handoff_configure')).toEqual([]);
  });
});

describe("the page's tabs", () => {
  beforeAll(useTestEngine);

  async function page(writeLimit = Infinity) {
    const fake = fakeRecoverySlots();
    const storage = createRecoveryStorage({ invoke: (c, a) => fake.invoke(c, a), shell: () => true, legacy: memoryLegacy() });
    await storage.beginRecovery(() => {});
    fake.writeLimit = writeLimit;
    const projects = createProjectStore({ settings: () => testSettings });
    const stitches = createStitchFileStore({} as StitchFileServices);
    return { fake, storage, projects, stitches, tabs: pageHandoffTabs(projects, stitches, storage) };
  }
  const holds = (fake: FakeSlots, slot: string, tabId: string) =>
    (JSON.parse(fake.slots.get(slot) ?? '{"tabs":[]}').tabs as { id: string }[]).some((t) => t.id === tabId);
  const STITCH: StitchDocument = { name: 'Rose', sourceFormat: 'dst', blocks: [], palette: [] };

  it('opens a received project in front and has the native slot hold it before answering', async () => {
    const { fake, projects, stitches, tabs } = await page();
    stitches.openDoc(STITCH, 'stitch-1');
    tabs.open('project', 'handoff-p', serializeProject(projectWith([square('a', 0, 0)])));
    expect([projects.get().activeTabId, stitches.get().activeId]).toEqual(['handoff-p', null]);
    await tabs.persist('project', 'handoff-p');
    expect(holds(fake, AUTOSAVE_SLOT, 'handoff-p')).toBe(true);
    expect(tabs.snapshot().kind).toBe('project');
  });

  it('keeps a received stitch document in its slot, and sends the active stitch tab as one', async () => {
    const { fake, tabs } = await page();
    tabs.open('stitch', 'handoff-s', serializeStitchDocument(STITCH));
    await tabs.persist('stitch', 'handoff-s');
    expect(holds(fake, STITCH_SESSION_SLOT, 'handoff-s')).toBe(true);
    expect(JSON.parse(tabs.snapshot().json)).toMatchObject({ name: 'Rose' });
  });

  it('answers "handoff.storage" when the slot cannot take the tab, and refuses text of another kind', async () => {
    const { tabs } = await page(10);
    tabs.open('project', 'handoff-p', serializeProject(projectWith([square('a', 0, 0)])));
    await expect(tabs.persist('project', 'handoff-p')).rejects.toThrow('handoff.storage');
    expect(() => tabs.open('stitch', 'handoff-x', serializeProject(projectWith([])))).toThrow();
  });

  it('answers "handoff.storage" and writes nothing when a project tab has no session data', async () => {
    const { fake, storage, projects, stitches, tabs } = await page();
    tabs.open('project', 'handoff-p', serializeProject(projectWith([square('a', 0, 0)])));
    const withGhost = { get: () => ({ ...projects.get(), tabs: ['ghost', ...projects.get().tabs] }) } as unknown as typeof projects;
    await expect(pageHandoffTabs(withGhost, stitches, storage).persist('project', 'handoff-p')).rejects.toThrow('handoff.storage');
    expect(fake.slots.has(AUTOSAVE_SLOT)).toBe(false);
  });
});
