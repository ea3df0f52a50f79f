import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { createProjectStore, type ProjectStore } from '../project/projectStore';
import { serializeProject } from '../../document/files/projectDocument';
import { serializeStitchDocument, type StitchDocument } from '../../document/stitchFiles/stitchDocument';
import { projectWith, square, testSettings, useTestEngine } from '../../document/testing/fixtures';
import { collectProjectTabs, sessionText, startProjectAutosave, writeProjectSession } from './projectSession';
import { ACTIVE_TAB_SLOT, AUTOSAVE_SLOT, createRecoveryStorage, RECENT_SLOT, STITCH_SESSION_SLOT, type RecoveryStorage } from './recoveryStorage';
import { startSessionRecovery, type SessionRecoveryServices } from './sessionRecovery';
import type { StitchSessionStore, StitchSessionTab } from './stitchSession';
import { fakeRecoverySlots, memoryLegacy, type FakeSlots } from './testing/fakeRecoverySlots';

beforeAll(useTestEngine);
afterEach(() => vi.useRealTimers());

const image = { dataUrl: `data:image/png;base64,${'A'.repeat(4000)}`, xMm: 0, yMm: 0, widthMm: 10, heightMm: 10, opacity: 1, visible: true };

function shellStorage(fake: FakeSlots, legacy = memoryLegacy()) {
  return createRecoveryStorage({ invoke: (c, a) => fake.invoke(c, a), shell: () => true, legacy });
}

/** A project store whose only tab holds the objects (the pristine start tab closed). */
function storeWith(...projects: ReturnType<typeof projectWith>[]): ProjectStore {
  const store = createProjectStore({ settings: () => testSettings });
  const start = store.get().tabs[0]!;
  for (const p of projects) store.openProjectInNewTab(p);
  store.closeTab(start);
  return store;
}

/** Starts recovery with frames run at once; answers the callbacks' record and the stop function. */
function recover(store: ProjectStore, storage: RecoveryStorage, stitches: StitchSessionStore | null = null, more: Partial<SessionRecoveryServices> = {}) {
  const seen = { ready: [] as boolean[], failures: [] as Error[], warnings: [] as string[] };
  const stop = startSessionRecovery(
    { onReady: (r) => seen.ready.push(r), onFailure: (e) => seen.failures.push(e), onWarning: (l) => seen.warnings.push(l) },
    { projects: store, stitches, storage, afterTwoFrames: (run) => (run(), () => undefined), ...more },
  );
  return { seen, stop };
}

const settle = async () => {
  for (let i = 0; i < 20; i++) await Promise.resolve();
};

describe('recovery storage', () => {
  it('answers reads from its copy while writes carry one rising revision across slots', async () => {
    const fake = fakeRecoverySlots({ [RECENT_SLOT]: '[]' });
    const storage = shellStorage(fake);
    expect(() => storage.setItem(RECENT_SLOT, 'x')).toThrow(/installed Tessaline app|nativeRequired/);
    await storage.beginRecovery(() => undefined);
    expect(storage.getItem(RECENT_SLOT)).toBe('[]');
    storage.setItem(RECENT_SLOT, '[1]');
    storage.setItem(ACTIVE_TAB_SLOT, 'tab');
    storage.removeItem(ACTIVE_TAB_SLOT);
    expect(storage.getItem(RECENT_SLOT)).toBe('[1]'); // before the native write settles
    expect(storage.getItem(ACTIVE_TAB_SLOT)).toBeNull();
    await storage.flushSlotWrites();
    expect(fake.writes.map((w) => w.revision)).toEqual([1, 2, 3]);
    expect(fake.slots.get(RECENT_SLOT)).toBe('[1]');
    expect(fake.slots.has(ACTIVE_TAB_SLOT)).toBe(false);
    await expect(storage.writeSlot('other', 'x')).rejects.toThrow();
  });

  it('reports a failed native write and keeps the new text in the copy', async () => {
    const fake = fakeRecoverySlots();
    const errors: Error[] = [];
    const storage = shellStorage(fake);
    await storage.beginRecovery((e) => errors.push(e));
    fake.writeLimit = 2;
    storage.setItem(RECENT_SLOT, '[1,2,3]');
    await storage.flushSlotWrites();
    expect(errors).toHaveLength(1);
    expect(storage.getItem(RECENT_SLOT)).toBe('[1,2,3]');
  });

  it('keeps slots in memory outside the shell', async () => {
    const fake = fakeRecoverySlots();
    const storage = createRecoveryStorage({ invoke: (c, a) => fake.invoke(c, a), shell: () => false, legacy: memoryLegacy() });
    await storage.beginRecovery(() => undefined);
    storage.setItem(RECENT_SLOT, '[]');
    expect(storage.getItem(RECENT_SLOT)).toBe('[]');
    expect(fake.writes).toEqual([]);
  });

  it('migrates local-storage values only in production, archiving those the native slot already holds', async () => {
    const doc = serializeProject(projectWith([square('a', 0, 0)]));
    const legacyValues = { [AUTOSAVE_SLOT]: doc, [RECENT_SLOT]: '[]', [ACTIVE_TAB_SLOT]: 'old' };
    for (const production of [false, true]) {
      const fake = fakeRecoverySlots({ [ACTIVE_TAB_SLOT]: 'native' });
      fake.production = production;
      const legacy = memoryLegacy(legacyValues);
      const storage = shellStorage(fake, legacy);
      await storage.beginRecovery(() => undefined);
      await storage.migrateLegacySlots();
      if (!production) {
        expect(storage.getItem(AUTOSAVE_SLOT)).toBeNull();
        expect(legacy.values.size).toBe(3);
        expect(fake.writes).toEqual([]);
        continue;
      }
      expect(storage.getItem(AUTOSAVE_SLOT)).toBe(doc);
      expect(storage.getItem(ACTIVE_TAB_SLOT)).toBe('native');
      expect(fake.slots.get(AUTOSAVE_SLOT)).toBe(doc);
      expect(fake.archived).toEqual([{ slot: ACTIVE_TAB_SLOT, text: 'old' }]);
      expect(legacy.values.size).toBe(0);
    }
  });

  it('archives an unreadable legacy value before migrating it as it is', async () => {
    const fake = fakeRecoverySlots();
    const legacy = memoryLegacy({ [STITCH_SESSION_SLOT]: '{"tabs":[{"doc":"broken"}]}' });
    const storage = shellStorage(fake, legacy);
    await storage.beginRecovery(() => undefined);
    await storage.migrateLegacySlots();
    expect(fake.archived.map((a) => a.slot)).toEqual([STITCH_SESSION_SLOT]);
    expect(fake.slots.get(STITCH_SESSION_SLOT)).toBe('{"tabs":[{"doc":"broken"}]}');
  });
});

describe('project session writer', () => {
  it('writes the exact session text, then only the marker on a tab switch, then the whole session again', async () => {
    vi.useFakeTimers();
    const fake = fakeRecoverySlots();
    const storage = shellStorage(fake);
    await storage.beginRecovery(() => undefined);
    const a = projectWith([square('a', 0, 0)]);
    const b = projectWith([square('b', 0, 0)]);
    const store = storeWith(a, b);
    const [idA, idB] = store.get().tabs as [string, string];
    const writer = startProjectAutosave(store, storage, () => undefined, null);
    store.switchTab(idA);
    await vi.advanceTimersByTimeAsync(800);
    const entry = (id: string, p: typeof a) => JSON.stringify({ id, project: serializeProject(p) });
    expect(fake.slots.get(AUTOSAVE_SLOT)).toBe(`{"v":2,"activeId":"${idA}","tabs":[${entry(idA, a)},${entry(idB, b)}]}`);
    const before = fake.writes.length;
    store.switchTab(idB);
    await vi.advanceTimersByTimeAsync(800);
    expect(fake.writes.slice(before).map((w) => [w.slot, w.text])).toEqual([[ACTIVE_TAB_SLOT, idB]]);
    store.translateSelection(1, 0); // nothing selected: no change
    store.selectAll();
    store.translateSelection(1, 0);
    await vi.advanceTimersByTimeAsync(800);
    expect(fake.writes.slice(before + 1).map((w) => [w.slot, w.text === null])).toEqual([
      [AUTOSAVE_SLOT, false],
      [ACTIVE_TAB_SLOT, true],
    ]);
    await writer.stop();
  });

  it('writes a burst of four edits once, 800 ms after the last, and flushes at once when the page is hidden', async () => {
    vi.useFakeTimers();
    const fake = fakeRecoverySlots();
    const storage = shellStorage(fake);
    await storage.beginRecovery(() => undefined);
    const store = storeWith(projectWith([square('a', 0, 0)]));
    store.selectAll();
    const events = new EventTarget();
    vi.stubGlobal('document', { visibilityState: 'visible' });
    const writer = startProjectAutosave(store, storage, () => undefined, events);
    for (let i = 0; i < 4; i++) {
      store.translateSelection(1, 0);
      await vi.advanceTimersByTimeAsync(199);
    }
    expect(fake.writes).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(800 - 199);
    expect(fake.writes.map((w) => w.slot)).toEqual([AUTOSAVE_SLOT]);
    store.translateSelection(1, 0);
    vi.stubGlobal('document', { visibilityState: 'hidden' });
    events.dispatchEvent(new Event('visibilitychange'));
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.writes).toHaveLength(2);
    await writer.stop();
    vi.unstubAllGlobals();
  });

  // A native write that fails only after it was started (a full disk, a slot
  // over its limit) used to leave the writer at "full" for good.
  it('degrades one level when the native write fails, and reports each level once', async () => {
    const fake = fakeRecoverySlots();
    const storage = shellStorage(fake);
    await storage.beginRecovery(() => undefined);
    const small = projectWith([square('s', 0, 0)]);
    const pictured = projectWith([square('p', 0, 0)], { image });
    const tabs = [
      { id: 'small', project: small, filePath: null },
      { id: 'pictured', project: pictured, filePath: 'kiv-document://dest/p.kiv' },
    ];
    const withoutImages = sessionText(
      'pictured',
      tabs
        .map((t) => JSON.stringify({ id: t.id, project: serializeProject({ ...t.project, image: null }), ...(t.filePath && { filePath: t.filePath }) }))
        .join(','),
    );
    const cases: [number, string][] = [
      [Infinity, 'full'],
      [withoutImages.length, 'withoutImages'],
      [withoutImages.length - 1, 'activeTabOnly'],
      [10, 'failed'],
    ];
    for (const [limit, level] of cases) {
      fake.writeLimit = limit;
      expect(await writeProjectSession(storage, tabs, 'pictured', { bodies: [] }), level).toBe(level);
    }
    fake.writeLimit = withoutImages.length;
    expect(fake.slots.get(AUTOSAVE_SLOT)).not.toBe(withoutImages);
    await writeProjectSession(storage, tabs, 'pictured', { bodies: [] });
    expect(fake.slots.get(AUTOSAVE_SLOT)).toBe(withoutImages);
  });

  it('removes both project slots when the last project tab closes', async () => {
    const fake = fakeRecoverySlots({ [AUTOSAVE_SLOT]: 'x', [ACTIVE_TAB_SLOT]: 'y' });
    const storage = shellStorage(fake);
    await storage.beginRecovery(() => undefined);
    const memory = { bodies: ['old'] };
    expect(await writeProjectSession(storage, [], null, memory)).toBe('full');
    await storage.flushSlotWrites();
    expect([...fake.slots.keys()]).toEqual([]);
    expect(memory.bodies).toEqual([]);
  });
});

describe('session restore', () => {
  const doc = (p: ReturnType<typeof projectWith>) => serializeProject(p);
  const session = (activeId: string | null, tabs: object[]) => JSON.stringify({ v: 2, activeId, tabs });

  it.each<[string, Record<string, string>, boolean, (s: ProjectStore) => unknown, unknown]>([
    ['a bare project document with objects', { [AUTOSAVE_SLOT]: doc(projectWith([square('a', 0, 0)])) }, true, (s) => s.get().project.objects.length, 1],
    ['an empty bare document', { [AUTOSAVE_SLOT]: doc(projectWith([])) }, false, (s) => s.get().tabs.length, 1],
    [
      'an empty tab without a reference',
      { [AUTOSAVE_SLOT]: session('t', [{ id: 't', project: doc(projectWith([])) }]) },
      false,
      (s) => s.get().tabs.includes('t'),
      false,
    ],
    [
      'an empty tab with a reference',
      { [AUTOSAVE_SLOT]: session('t', [{ id: 't', project: doc(projectWith([])), filePath: 'kiv-document://d/x.kiv' }]) },
      true,
      (s) => s.get().filePath,
      'kiv-document://d/x.kiv',
    ],
    [
      'the marker names the active tab; a damaged tab and a desktop path are dropped',
      {
        [AUTOSAVE_SLOT]: session('a', [
          { id: 'a', project: doc(projectWith([square('a', 0, 0)])), filePath: '/home/me/a.kiv' },
          { id: 'b', project: doc(projectWith([square('b', 0, 0)])) },
          { id: 'c', project: '{' },
        ]),
        [ACTIVE_TAB_SLOT]: 'b',
      },
      true,
      (s) => [s.get().tabs, s.get().activeTabId, s.get().sessions['a']!.filePath],
      [['a', 'b'], 'b', null],
    ],
    [
      'a marker naming no tab of the session',
      {
        [AUTOSAVE_SLOT]: session('a', [
          { id: 'a', project: doc(projectWith([square('a', 0, 0)])) },
          { id: 'b', project: doc(projectWith([square('b', 0, 0)])) },
        ]),
        [ACTIVE_TAB_SLOT]: 'zz',
      },
      true,
      (s) => s.get().activeTabId,
      'a',
    ],
    ['text that is no JSON', { [AUTOSAVE_SLOT]: 'not json' }, false, (s) => s.get().tabs.length, 1],
  ])('%s', async (_name, slots, restored, probe, expected) => {
    const store = createProjectStore({ settings: () => testSettings });
    const { seen, stop } = recover(store, shellStorage(fakeRecoverySlots(slots)));
    await settle();
    expect(seen.ready).toEqual([restored]);
    expect(probe(store)).toEqual(expected);
    if (restored) expect(store.anyDirty()).toBe(false);
    stop();
  });

  it('restores the stitch tabs that read and skips a damaged document', async () => {
    const stitch: StitchDocument = { name: 'Rose', sourceFormat: 'dst', blocks: [], palette: [] };
    const restoredTabs: { entries: readonly StitchSessionTab[]; activeId?: string }[] = [];
    const stitches: StitchSessionStore = {
      get: () => ({ docs: {}, tabs: [], activeId: null }),
      subscribe: () => () => undefined,
      restoreSession: (entries, activeId) => void restoredTabs.push({ entries, activeId }),
    };
    const text = JSON.stringify({
      tabs: [
        { id: 'r', doc: serializeStitchDocument(stitch) },
        { id: 'bad', doc: '{"kind":"nope"}' },
      ],
      activeId: 'r',
    });
    const { stop } = recover(createProjectStore({ settings: () => testSettings }), shellStorage(fakeRecoverySlots({ [STITCH_SESSION_SLOT]: text })), stitches);
    await settle();
    expect(restoredTabs.map((r) => [r.entries.map((e) => e.id), r.activeId])).toEqual([[['r'], 'r']]);
    stop();
  });

  it('fails a start whose generation cannot begin, and a retry begins again and restores', async () => {
    const fake = fakeRecoverySlots({ [AUTOSAVE_SLOT]: doc(projectWith([square('a', 0, 0)])) });
    fake.failBegins = 1;
    const storage = shellStorage(fake);
    const store = createProjectStore({ settings: () => testSettings });
    const first = recover(store, storage);
    await settle();
    expect(first.seen.failures).toHaveLength(1);
    expect(first.seen.ready).toEqual([]);
    first.stop();
    const second = recover(store, storage);
    await settle();
    expect(second.seen.ready).toEqual([true]);
    expect(storage.hasToken()).toBe(true);
    second.stop();
  });

  it('asks the satin styles of the restored design once, and fails a start whose answer leaves objects out', async () => {
    const satin = square('s', 0, 0, 10, { params: { ...testSettings.satin, mode: 'satin' } as never });
    const slots = { [AUTOSAVE_SLOT]: serializeProject(projectWith([satin, square('f', 20, 0)])) };
    for (const [answer, ok] of [
      [['rails'], true],
      [[], false],
    ] as const) {
      const asked: number[] = [];
      const released: boolean[] = [];
      const { seen, stop } = recover(createProjectStore({ settings: () => testSettings }), shellStorage(fakeRecoverySlots(slots)), null, {
        requestSatinStyles: (objects) => (asked.push(objects.length), { promise: Promise.resolve([...answer]), release: () => void released.push(true) }),
      });
      await settle();
      expect([asked, released.length, seen.ready, seen.failures.map((e) => e.message)]).toEqual([
        [1],
        1,
        ok ? [true] : [],
        ok ? [] : ['incomplete satin styles'],
      ]);
      stop();
    }
  });

  it('collects background tabs from their sessions and the active one from the live fields', () => {
    const store = storeWith(projectWith([square('a', 0, 0)]), projectWith([square('b', 0, 0)]));
    store.selectAll();
    store.translateSelection(2, 0);
    const tabs = collectProjectTabs(store.get());
    expect(tabs.map((t) => t.project.objects[0]!.id)).toEqual(['a', 'b']);
    expect(tabs[1]!.project).toBe(store.get().project);
  });
});
