// The stitch-file session store: every open stitch-file tab (a machine file
// or stitch document) with its document, undo history, selection and file
// path, and the block operations of the stitch-file editor. The editor is
// shown while `activeId` names a tab; with none, the project editor's
// active tab shows.
//
// Documents are immutable: every change builds a new document, pushes the
// old one onto the tab's undo history (at most 60 steps) and empties redo.
// Live operations, which turn blocks into design objects and recompute
// their stitches, are in stitchFileLive.ts and share this store's core.
//
//   const store = createStitchFileStore();
//   store.openPlan('rose.dst', 'dst', plan);
//   store.mergeSameColor();
//   store.undo();
//   store.tabInfo();   // [{id, name: 'rose.dst', dirty: false}]
import { writable, type Readable } from 'svelte/store';
import { colorIdentityKey, hasThreadIdentity, mergePaletteColors, sameColor } from '../../document/colors';
import { devFreeze, type DesignObject, type PaletteEntry, type Project } from '../../document/model';
import { validateThreadColor } from '../../document/params';
import { pieceObject } from '../../document/stitchFiles/pieceObjects';
import {
  deleteBlock,
  mergeSameColor,
  mergeWithPrevious,
  moveBlock,
  paletteFromBlocks,
  planToBlocks,
  rememberBlockColors,
  reorderBlocks,
  setBlockColor,
  sortBlocksByColor,
  splitBlock,
  splitBlockAtJumps,
  toggleTrimBeforeJump,
  withStitches,
  type BlockPlan,
  type StitchBlock,
} from '../../document/stitchFiles/stitchBlocks';
import type { SourceFormat, StitchDocument } from '../../document/stitchFiles/stitchDocument';
import { isDocumentReference, referenceRoot } from '../../platform/documentReference';
import type { StitchFileServices, StitchFileState, StitchStoreCore, StitchTab } from './stitchFileCore';
import { liveActions } from './stitchFileLive';
import { pageStitchServices } from './stitchFileServices';
import { randomUuid } from '../../platform/uuid';

/** Undo and redo keep at most this many documents each. */
export const STITCH_HISTORY_LIMIT = 60;

/** A colour given as a palette entry or as hex text ("#c81e1e"). */
export type ColorValue = PaletteEntry | string;

/** A free colour from hex text: its identity key as id, the hex as name. */
export const hexColor = (hex: string): PaletteEntry => ({ id: colorIdentityKey({ hex }), hex, name: hex });

export const isTabDirty = (tab: StitchTab) => tab.doc !== tab.saved;

const emptyState: StitchFileState = devFreeze({ docs: {}, tabs: [], activeId: null, liveWorkBusy: false, liveWorkError: null, liveWorkDiagnostic: null });

const pathKey = (path: string) => (isDocumentReference(path) ? referenceRoot(path) : path);

export function createStitchFileStore(services: StitchFileServices = pageStitchServices()) {
  let state = emptyState;
  const store = writable(state);
  let serial = 0;
  let controller = new AbortController();

  /** The tabs of the file at this path; a tablet's document reference matches by its root. */
  const tabsShowing = (path: string) => {
    const key = pathKey(path);
    return state.tabs.filter((id) => {
      const p = state.docs[id]!.filePath;
      return p !== undefined && pathKey(p) === key;
    });
  };

  const keepExisting = (ids: readonly string[], blocks: readonly StitchBlock[]) => {
    const present = new Set(blocks.map((b) => b.id));
    const kept = ids.filter((id) => present.has(id));
    return kept.length === ids.length ? ids : kept;
  };

  const core: StitchStoreCore = {
    get state() {
      return state;
    },
    services,
    set(next) {
      if (next === state) return;
      state = devFreeze(next);
      store.set(state);
    },
    active: () => (state.activeId ? (state.docs[state.activeId] ?? null) : null),
    setActiveTab(tab) {
      core.set({ ...state, docs: { ...state.docs, [tab.id]: tab } });
    },
    commitDoc(next, options = {}) {
      const tab = core.active();
      if (!tab || next === tab.doc) return;
      const doc = options.plain ? next : rememberBlockColors(tab.doc, next);
      const selectedIds = options.selection ?? (options.keepSelection ? tab.selectedIds : keepExisting(tab.selectedIds, doc.blocks));
      core.setActiveTab({ ...tab, doc, past: [...tab.past, tab.doc].slice(-STITCH_HISTORY_LIMIT), future: [], selectedIds });
    },
    commitBlocks(blocks, selection) {
      const tab = core.active();
      if (!tab || blocks === tab.doc.blocks) return;
      core.commitDoc({ ...tab.doc, blocks }, { selection });
    },
    startLiveWork() {
      serial++;
      controller.abort();
      controller = new AbortController();
      return { serial, signal: controller.signal };
    },
    stopLiveWork() {
      serial++;
      controller.abort();
      controller = new AbortController();
    },
    isCurrent: (s) => s === serial,
    clearLiveState() {
      if (!state.liveWorkBusy && state.liveWorkError === null && state.liveWorkDiagnostic === null) return;
      core.set({ ...state, liveWorkBusy: false, liveWorkError: null, liveWorkDiagnostic: null });
    },
    clearLiveError() {
      if (state.liveWorkError === null && state.liveWorkDiagnostic === null) return;
      core.set({ ...state, liveWorkError: null, liveWorkDiagnostic: null });
    },
    convertPiece(piece) {
      const converted = pieceObject(piece, services.conversion());
      return converted && { ...withStitches(piece, converted.stitches), source: { object: converted.object } };
    },
  };

  /** Applies `edit` to the active tab's block list at the block's index. */
  const onBlock = (id: string, edit: (blocks: readonly StitchBlock[], index: number) => readonly StitchBlock[]) => {
    const tab = core.active();
    if (!tab) return;
    const index = tab.doc.blocks.findIndex((b) => b.id === id);
    if (index >= 0) core.commitBlocks(edit(tab.doc.blocks, index));
  };
  const blocks = () => core.active()?.doc.blocks ?? [];

  function closeTab(tabId: string) {
    const at = state.tabs.indexOf(tabId);
    if (at < 0) return;
    const { [tabId]: _closed, ...docs } = state.docs;
    const tabs = state.tabs.filter((id) => id !== tabId);
    if (state.activeId !== tabId) return core.set({ ...state, docs, tabs });
    core.stopLiveWork();
    const activeId = tabs[at] ?? tabs[tabs.length - 1] ?? null;
    core.set({ ...state, docs, tabs, activeId, liveWorkBusy: false, liveWorkError: null, liveWorkDiagnostic: null });
  }

  function addTab(doc: StitchDocument, id: string, filePath?: string) {
    core.stopLiveWork();
    const tab: StitchTab = { id, doc, saved: doc, past: [], future: [], selectedIds: [], ...(filePath !== undefined && { filePath }) };
    core.set({
      ...state,
      docs: { ...state.docs, [id]: tab },
      tabs: [...state.tabs, id],
      activeId: id,
      liveWorkBusy: false,
      liveWorkError: null,
      liveWorkDiagnostic: null,
    });
  }

  const withBlockPalette = (doc: StitchDocument): StitchDocument => {
    const palette = mergePaletteColors(doc.palette, paletteFromBlocks(doc.blocks));
    return palette === doc.palette ? doc : { ...doc, palette };
  };

  function historyStep(direction: 'undo' | 'redo') {
    const tab = core.active();
    if (!tab) return;
    core.stopLiveWork();
    core.clearLiveState();
    const from = direction === 'undo' ? tab.past : tab.future;
    if (from.length === 0) return;
    const doc = direction === 'undo' ? from[from.length - 1]! : from[0]!;
    const past = direction === 'undo' ? tab.past.slice(0, -1) : [...tab.past, tab.doc].slice(-STITCH_HISTORY_LIMIT);
    const future = direction === 'undo' ? [tab.doc, ...tab.future].slice(0, STITCH_HISTORY_LIMIT) : tab.future.slice(1);
    const selectedIds = keepExisting(tab.selectedIds, doc.blocks);
    core.setActiveTab({ ...tab, doc, past, future, selectedIds });
  }

  function paletteEntryOf(value: ColorValue): PaletteEntry {
    return typeof value === 'string' ? hexColor(value) : { ...value };
  }

  return {
    subscribe: store.subscribe as Readable<StitchFileState>['subscribe'],
    get: () => state,

    // Tabs ------------------------------------------------------------------

    openPlan(name: string, sourceFormat: SourceFormat, plan: Pick<BlockPlan, 'stitches' | 'threadOrder'>, filePath?: string): string {
      const blocks = planToBlocks(plan);
      const id = randomUuid();
      addTab(devFreeze({ name, sourceFormat, blocks, palette: paletteFromBlocks(blocks) }), id, filePath);
      return id;
    },
    openDoc(doc: StitchDocument, tabId?: string, filePath?: string): string {
      const id = tabId ?? randomUuid();
      if (state.docs[id]) return id;
      addTab(devFreeze(withBlockPalette(doc)), id, filePath);
      return id;
    },
    restoreSession(entries: readonly { id: string; doc: StitchDocument; filePath?: string | null }[], activeId?: string | null) {
      const docs = { ...state.docs };
      const tabs = [...state.tabs];
      for (const entry of entries) {
        if (docs[entry.id]) continue;
        const doc = devFreeze(withBlockPalette(entry.doc));
        // A desktop path is dropped, so saving asks for a place again.
        const keep = entry.filePath && isDocumentReference(entry.filePath) ? { filePath: entry.filePath } : {};
        docs[entry.id] = { id: entry.id, doc, saved: doc, past: [], future: [], selectedIds: [], ...keep };
        tabs.push(entry.id);
      }
      const active = activeId && docs[activeId] ? activeId : state.activeId;
      core.set({ ...state, docs, tabs, activeId: active });
    },
    setActive(tabId: string | null) {
      const id = tabId && state.docs[tabId] ? tabId : null;
      if (id === state.activeId) return;
      core.stopLiveWork();
      core.set({ ...state, activeId: id, liveWorkBusy: false, liveWorkError: null, liveWorkDiagnostic: null });
    },
    closeTab,
    reorderTab(tabId: string, beforeId: string | null) {
      if (!state.docs[tabId] || (beforeId !== null && (!state.docs[beforeId] || beforeId === tabId))) return;
      const rest = state.tabs.filter((id) => id !== tabId);
      const at = beforeId === null ? rest.length : rest.indexOf(beforeId);
      const tabs = [...rest.slice(0, at), tabId, ...rest.slice(at)];
      if (tabs.every((id, i) => id === state.tabs[i])) return;
      core.set({ ...state, tabs });
    },
    active: () => core.active(),
    tabInfo: () => state.tabs.map((id) => ({ id, name: state.docs[id]!.doc.name, dirty: isTabDirty(state.docs[id]!) })),
    anyDirty: () => Object.values(state.docs).some(isTabDirty),
    tabCount: () => state.tabs.length,
    docIdForPath: (path: string): string | null => tabsShowing(path)[0] ?? null,
    closeDocForPath(path: string) {
      for (const id of tabsShowing(path)) closeTab(id);
    },
    setDocFilePath(path: string) {
      const tab = core.active();
      if (tab && tab.filePath !== path) core.setActiveTab({ ...tab, filePath: path });
    },
    markSaved() {
      const tab = core.active();
      if (tab && tab.saved !== tab.doc) core.setActiveTab({ ...tab, saved: tab.doc });
    },
    /** After a save that started from `atStart`: edits made meanwhile stay, and the tab stays dirty then. */
    completeSave(tabId: string, atStart: StitchDocument, savedDoc: StitchDocument, path: string) {
      const tab = state.docs[tabId];
      if (!tab) return;
      let next: StitchTab = { ...tab, saved: savedDoc, filePath: path };
      if (tab.doc === atStart) {
        next = { ...next, doc: savedDoc };
        if (savedDoc.name !== atStart.name) next = { ...next, past: [...tab.past, atStart].slice(-STITCH_HISTORY_LIMIT), future: [] };
      }
      core.set({ ...state, docs: { ...state.docs, [tabId]: next } });
    },
    /** The active document as design objects for the project editor, or null when nothing converts. */
    buildProject(): Project | null {
      const tab = core.active();
      if (!tab) return null;
      const objects: DesignObject[] = [];
      for (const block of tab.doc.blocks) {
        const own = { colorId: colorIdentityKey(block.color), visible: !block.hidden };
        if (block.source) {
          objects.push({ ...block.source.object, id: block.id, ...own });
          continue;
        }
        for (const piece of splitBlockAtJumps([block], 0)) {
          const converted = core.convertPiece(piece);
          if (converted?.source) objects.push({ ...converted.source.object, ...own });
        }
      }
      if (objects.length === 0) return null;
      return devFreeze({
        designName: tab.doc.name || 'Design',
        objects,
        palette: paletteFromBlocks(tab.doc.blocks),
        hoop: { ...services.defaultHoop() },
        image: null,
      });
    },

    // Document operations ---------------------------------------------------

    setSelection(ids: readonly string[]) {
      const tab = core.active();
      if (!tab) return;
      const next = [...new Set(ids)];
      if (next.length === tab.selectedIds.length && next.every((id, i) => id === tab.selectedIds[i])) return;
      core.setActiveTab({ ...tab, selectedIds: next });
    },
    rename(name: string) {
      const tab = core.active();
      if (tab && tab.doc.name !== name) core.commitDoc({ ...tab.doc, name }, { keepSelection: true });
    },
    undo: () => historyStep('undo'),
    redo: () => historyStep('redo'),

    // Block operations ------------------------------------------------------

    renameBlock(id: string, name: string) {
      const trimmed = name.trim();
      onBlock(id, (list, i) => {
        const block = list[i]!;
        if ((block.name ?? '') === trimmed) return list;
        const { name: _old, ...rest } = block;
        return list.map((b, j) => (j === i ? (trimmed ? { ...rest, name: trimmed } : rest) : b));
      });
    },
    toggleHidden(id: string) {
      onBlock(id, (list, i) =>
        list.map((b, j) => {
          if (j !== i) return b;
          const { hidden, ...rest } = b;
          return hidden ? rest : { ...rest, hidden: true as const };
        }),
      );
    },
    sortByColor: () => core.commitBlocks(sortBlocksByColor(blocks())),
    recolorSelected(value: ColorValue) {
      const tab = core.active();
      if (!tab || tab.selectedIds.length === 0) return;
      const selected = new Set(tab.selectedIds);
      const list = tab.doc.blocks.map((b) => (selected.has(b.id) ? { ...b, color: paletteEntryOf(value) } : b));
      core.commitBlocks(list);
    },
    setColor: (id: string, hex: string) => onBlock(id, (list, i) => setBlockColor(list, i, hexColor(hex))),
    reorder: (from: number, to: number) => core.commitBlocks(moveBlock(blocks(), from, to)),
    reorderMany: (ids: readonly string[], index: number) => core.commitBlocks(reorderBlocks(blocks(), new Set(ids), index)),
    mergeSameColor: () => core.commitBlocks(mergeSameColor(blocks())),
    mergeUp: (id: string) => onBlock(id, mergeWithPrevious),
    split: (id: string, at: number) => onBlock(id, (list, i) => splitBlock(list, i, at)),
    splitJumps: (id: string) => onBlock(id, splitBlockAtJumps),
    toggleTrim(id: string, at: number) {
      onBlock(id, (list, i) => {
        const block = list[i]!;
        const stitches = toggleTrimBeforeJump(block.stitches, at);
        if (stitches === block.stitches) return list;
        const { source: _source, ...raw } = block;
        return list.map((b, j) => (j === i ? { ...raw, stitches } : b));
      });
    },
    /** Splits the targeted raw blocks at jumps and turns each piece that converts into a live block; no ids means all. */
    convertToLive(ids: readonly string[] = []) {
      const targets = new Set(ids);
      let changed = false;
      const list = blocks().flatMap((block) => {
        if (block.source || (targets.size > 0 && !targets.has(block.id))) return [block];
        const pieces = splitBlockAtJumps([block], 0);
        if (pieces.length > 1) changed = true;
        return pieces.map((piece) => {
          const live = core.convertPiece(piece);
          if (live) changed = true;
          return live ?? piece;
        });
      });
      if (changed) core.commitBlocks(list);
    },
    remove: (id: string) => onBlock(id, deleteBlock),
    removeSelected() {
      const tab = core.active();
      if (!tab || tab.selectedIds.length === 0) return;
      const selected = new Set(tab.selectedIds);
      core.commitBlocks(tab.doc.blocks.filter((b) => !selected.has(b.id)));
    },

    // Palette operations ----------------------------------------------------

    /**
     * A whole new thread palette. Blocks move to the entry their colour's
     * old entry is replaced by (or keeps the id of). Throws "invalid palette
     * ids", "invalid replacement", "used colour needs replacement" or the
     * colour check's errors; nothing changes then.
     */
    applyThreadPalette(entries: readonly unknown[], replacements: Readonly<Record<string, string>> = {}) {
      const tab = core.active();
      if (!tab) return;
      const palette = entries.map((e) => validateThreadColor(e));
      const ids = new Set(palette.map((e) => e.id));
      if (ids.size !== palette.length) throw new Error('invalid palette ids');
      if (Object.values(replacements).some((to) => !ids.has(to))) throw new Error('invalid replacement');
      let blocksChanged = false;
      const list = tab.doc.blocks.map((block) => {
        const old = tab.doc.palette.find((e) => sameColor(e, block.color));
        if (!old) return block;
        const entry = palette.find((e) => e.id === (replacements[old.id] ?? old.id));
        if (!entry) throw new Error('used colour needs replacement');
        if (sameColor(entry, block.color) && entry.hex === block.color.hex && entry.name === block.color.name) return block;
        blocksChanged = true;
        return { ...block, color: { ...entry } };
      });
      if (!blocksChanged && JSON.stringify(palette) === JSON.stringify(tab.doc.palette)) return;
      core.commitDoc({ ...tab.doc, palette, blocks: blocksChanged ? list : tab.doc.blocks }, { keepSelection: true });
    },
    addPaletteColor(value: ColorValue) {
      const tab = core.active();
      if (!tab) return;
      const entry = typeof value === 'string' ? { id: randomUuid(), hex: value, name: value } : value;
      const palette = mergePaletteColors(tab.doc.palette, [entry]);
      if (palette !== tab.doc.palette) core.commitDoc({ ...tab.doc, palette }, { keepSelection: true });
    },
    /** Removes the entry with that id, or the first plain entry of that hex, unless a block uses its colour. */
    removePaletteColor(idOrHex: string) {
      const tab = core.active();
      if (!tab) return;
      const hex = idOrHex.toLowerCase();
      const entry = tab.doc.palette.find((e) => e.id === idOrHex) ?? tab.doc.palette.find((e) => e.hex.toLowerCase() === hex && !hasThreadIdentity(e));
      if (!entry || tab.doc.blocks.some((b) => sameColor(b.color, entry))) return;
      core.commitDoc({ ...tab.doc, palette: tab.doc.palette.filter((e) => e !== entry) }, { keepSelection: true });
    },

    ...liveActions(core),
  };
}

export type StitchFileStore = ReturnType<typeof createStitchFileStore>;

let instance: StitchFileStore | null = null;

/** The page's stitch-file store. */
export function stitchFileStore(): StitchFileStore {
  instance ??= createStitchFileStore();
  return instance;
}
