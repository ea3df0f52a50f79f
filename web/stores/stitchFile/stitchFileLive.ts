// The stitch-file store's live operations: blocks that keep the design
// object they were computed from, and are recomputed whenever the object
// changes (new objects, parameter edits, moves, scales, turns, redwork).
//
// Most objects compile alone on this thread at once. Quilt objects and
// running lines routed as redwork are baked in the stitch worker: that work
// holds the store's one live-work serial, and its result is applied only
// while the serial, the active tab and the involved blocks are unchanged
// (else "stale").
//
//   store.addLiveObjects([{ object, color }]);
//   store.editLiveBlocks([{ id, patch: { params: { ...params, spacingMm: 0.5 } } }]);
//   await store.createRedwork(ids, { name: 'Redwork', gapMm: 0.4, stitchLenMm: 2 });
import { colorIdentityKey } from '../../document/colors';
import { diagnosticFromError, toCalculationError } from '../../engine/diagnostics';
import { createRedwork as mergeRedwork, dissolveRedwork as splitRedwork } from '../../document/edits/redwork';
import type { DesignObject, PaletteEntry, Path, Point, Project, Stitch } from '../../document/model';
import { boundsCenter, pathBounds, rotation, scaling, transformPath, translation } from '../../document/paths/paths';
import type { StitchParams } from '../../document/model/params';
import { movedBlock, paletteFromBlocks, placedStitches, splitBlockAtJumps, withStitches, type StitchBlock } from '../../document/stitchFiles/stitchBlocks';
import type { StitchStoreCore, StitchTab } from './stitchFileCore';
import { randomUuid } from '../../platform/uuid';

export type BlockTransform =
  | { readonly kind: 'move'; readonly dx: number; readonly dy: number }
  | { readonly kind: 'rotate'; readonly ang: number; readonly center: Point }
  | { readonly kind: 'scale'; readonly fx: number; readonly fy: number; readonly center: Point; readonly keepDensity?: boolean };

export interface LivePatch {
  readonly params?: StitchParams;
  readonly path?: Path;
  readonly color?: PaletteEntry;
}

export interface LiveItem {
  readonly object: DesignObject;
  readonly color: PaletteEntry;
}

const isRedwork = (o: DesignObject) => o.params.mode === 'running' && o.params.route === 'redwork';
const isQuilt = (o: DesignObject) => o.params.mode === 'quilt';
/** Objects whose stitches only the stitch worker computes. */
const bakedInWorker = (o: DesignObject) => isQuilt(o) || isRedwork(o);

/** The live blocks' source objects as the design operations see them: under the block's id, colour and visibility. */
export function liveBlockObjects(list: readonly StitchBlock[]): DesignObject[] {
  return list.map((b) => ({ ...b.source!.object, id: b.id, colorId: colorIdentityKey(b.color), visible: !b.hidden }));
}

/**
 * The object with a patch applied. A change of mode stores the current
 * params under their mode and takes the stored params of the new mode, when
 * there are any, over the patch's.
 */
export function patchObject(object: DesignObject, patch: LivePatch): DesignObject {
  let next: DesignObject = object;
  if (patch.params) {
    if (patch.params.mode !== object.params.mode) {
      const byMode: Partial<Record<StitchParams['mode'], StitchParams>> = { ...object.paramsByMode, [object.params.mode]: object.params };
      const params = byMode[patch.params.mode] ?? patch.params;
      delete byMode[patch.params.mode];
      const { paramsByMode: _old, ...rest } = object;
      next = Object.keys(byMode).length > 0 ? { ...rest, params, paramsByMode: byMode } : { ...rest, params };
    } else next = { ...object, params: patch.params };
  }
  if (patch.path) next = { ...next, path: patch.path };
  if (patch.color) next = { ...next, colorId: patch.color.id };
  return next;
}

function transformObject(object: DesignObject, t: BlockTransform): DesignObject {
  if (t.kind === 'move') return { ...object, path: transformPath(object.path, translation(t.dx, t.dy)) };
  const centre = t.center ?? boundsCenter(pathBounds(object.path));
  if (t.kind === 'scale') return { ...object, path: transformPath(object.path, scaling(t.fx, t.fy, centre)) };
  return { ...object, path: transformPath(object.path, rotation((t.ang * 180) / Math.PI, centre)) };
}

/** A quilt's pattern turns with its object: the angle plus the rotation, as a remainder of 180 that keeps the sum's sign. */
function turnQuilt(object: DesignObject, t: BlockTransform): DesignObject {
  if (t.kind !== 'rotate' || object.params.mode !== 'quilt') return object;
  const params = object.params as StitchParams & { angleDeg?: number };
  const angleDeg = ((params.angleDeg ?? 0) + (t.ang * 180) / Math.PI) % 180;
  return { ...object, params: { ...params, angleDeg } as StitchParams };
}

export function liveActions(core: StitchStoreCore) {
  const conversion = () => core.services.conversion();
  const reshaping = () => conversion().reshaping;

  const failWith = (error: unknown) =>
    core.set({ ...core.state, liveWorkError: error instanceof Error ? error.message : String(error), liveWorkDiagnostic: diagnosticFromError(error) ?? null });

  /** A raw block's stitches transformed; a scale re-spaces its runs so the stitches stay sewable. */
  function transformRaw(block: StitchBlock, t: BlockTransform): StitchBlock {
    if (t.kind === 'move') return movedBlock(block, t.dx, t.dy);
    const r = reshaping();
    const stitches = placedStitches(block);
    if (t.kind === 'rotate') return withStitches(block, r.rotateStitches(stitches, t.ang, t.center));
    const maxLen = Math.max(5, 1.02 * r.longestStitch(stitches));
    return withStitches(block, r.respaceStitches(r.scaleStitches(stitches, t.fx, t.fy, t.center), { maxLen, minLen: 0.6, devTol: 0.2 }));
  }

  /** The blocks a raw block becomes: itself transformed, or with density kept its pieces, converted where they convert. */
  function transformRawBlock(block: StitchBlock, t: BlockTransform): StitchBlock[] {
    if (t.kind === 'scale' && t.keepDensity) {
      const pieces = splitBlockAtJumps([block], 0);
      const converted = pieces.map((piece) => {
        const live = core.convertPiece(piece);
        if (!live?.source) return null;
        const object = transformObject(live.source.object, t);
        const stitches = conversion().compileAlone(object);
        return stitches.length > 0 ? { ...withStitches(piece, stitches), source: { object } } : null;
      });
      if (converted.some(Boolean)) return converted.map((c, i) => c ?? transformRaw(pieces[i]!, t));
    }
    return [transformRaw(block, t)];
  }

  /** A live block recompiled from a new object; the block as it was when the object sews nothing. */
  function recompiled(block: StitchBlock, object: DesignObject): StitchBlock {
    const stitches = conversion().compileAlone(object);
    return stitches.length > 0 ? { ...withStitches(block, stitches), source: { object } } : block;
  }

  const blockName = (b: StitchBlock) => ({ id: b.id, name: b.name || b.source?.object.name || '' });

  /** Runs `work` on the active tab's blocks; a compile failure is kept as the live-work error and nothing changes. */
  function immediate(work: (tab: StitchTab) => { blocks: readonly StitchBlock[]; selection?: readonly string[] } | null) {
    const tab = core.active();
    if (!tab) return;
    try {
      const out = work(tab);
      if (out) core.commitBlocks(out.blocks, out.selection);
    } catch (error) {
      failWith(error);
    }
  }

  interface LiveJob<T> {
    readonly objects: readonly DesignObject[];
    readonly objectIds?: readonly string[];
    /** The involved blocks, checked against the document when the result arrives. */
    readonly involved: readonly StitchBlock[];
    readonly sameColorAndOrder?: boolean;
    /** addLiveObjectsAsync: the document must still be this very record. */
    readonly sameDocument?: boolean;
    apply(tab: StitchTab, baked: Stitch[][]): T;
  }

  function stillFits(tab: StitchTab, start: StitchTab, job: LiveJob<unknown>): boolean {
    if (job.sameDocument) return tab.doc === start.doc;
    const current = new Map(tab.doc.blocks.map((b, i) => [b.id, { b, i }]));
    let lastIndex = -1;
    for (const old of job.involved) {
      const now = current.get(old.id);
      if (!now || now.b.source !== old.source || now.b.stitches !== old.stitches || now.b.offset !== old.offset || !now.b.hidden !== !old.hidden) return false;
      if (job.sameColorAndOrder) {
        if (now.b.color.hex.toLowerCase() !== old.color.hex.toLowerCase() || now.i < lastIndex) return false;
        lastIndex = now.i;
      }
    }
    return true;
  }

  /**
   * Bakes in the worker under a fresh live-work serial. A dropped result
   * (newer work, another tab) and an abort leave no trace; other failures
   * become the live-work error and, with `passError`, reject.
   */
  async function runInWorker<T>(job: LiveJob<T>, passError: boolean): Promise<T | undefined> {
    const start = core.active();
    if (!start) return undefined;
    const { serial, signal } = core.startLiveWork();
    core.set({ ...core.state, liveWorkBusy: true, liveWorkError: null, liveWorkDiagnostic: null });
    try {
      const baked = await core.services.bake(job.objects, signal, job.objectIds ?? []);
      const tab = core.active();
      if (!core.isCurrent(serial) || !tab || tab.id !== start.id) return undefined;
      if (!stillFits(tab, start, job)) {
        core.set({ ...core.state, liveWorkError: 'stale' });
        return undefined;
      }
      return job.apply(tab, baked);
    } catch (error) {
      if (signal.aborted || !core.isCurrent(serial)) return undefined;
      failWith(error);
      if (passError) throw error;
      return undefined;
    } finally {
      if (core.isCurrent(serial) && core.state.liveWorkBusy) core.set({ ...core.state, liveWorkBusy: false });
    }
  }

  const newLiveBlock = (item: LiveItem, stitches: readonly Stitch[]): StitchBlock => ({
    id: randomUuid(),
    color: item.color,
    stitches,
    source: { object: item.object },
    name: item.object.name,
  });

  function addLiveObjectsAsync(items: readonly LiveItem[]): Promise<boolean> {
    const tab = core.active();
    if (!tab || items.length === 0) return Promise.resolve(false);
    const copies = structuredClone(items) as LiveItem[];
    return runInWorker(
      {
        objects: copies.map((i) => i.object),
        objectIds: copies.map((i) => i.object.id),
        involved: [],
        sameDocument: true,
        apply(current, baked) {
          const added = copies.flatMap((item, i) => ((baked[i]?.length ?? 0) > 0 ? [newLiveBlock(item, baked[i]!)] : []));
          if (added.length === 0) return false;
          core.commitDoc({ ...current.doc, blocks: [...current.doc.blocks, ...added] }, { selection: added.map((b) => b.id) });
          return true;
        },
      },
      true,
    ).then((added) => added === true);
  }

  /** The blocks' objects as a design for the redwork merge and split: id = block id, colour by identity, visibility from the block. */
  function blocksAsProject(tab: StitchTab, list: readonly StitchBlock[]): Project {
    return { designName: tab.doc.name, objects: liveBlockObjects(list), palette: paletteFromBlocks(list), hoop: core.services.defaultHoop(), image: null };
  }

  const namedBlocks = (tab: StitchTab, ids: readonly string[]) => {
    const wanted = new Set(ids);
    return tab.doc.blocks.filter((b) => wanted.has(b.id));
  };

  function editLiveBlocks(changes: readonly { id: string; patch: LivePatch }[]) {
    const tab = core.active();
    if (!tab) return;
    core.clearLiveError();
    const byId = new Map(tab.doc.blocks.map((b) => [b.id, b]));
    const edits = changes.flatMap(({ id, patch }) => {
      const block = byId.get(id);
      return block?.source ? [{ block, object: patchObject(block.source.object, patch), patch }] : [];
    });
    if (edits.length === 0) return;
    if (edits.some((e) => bakedInWorker(e.block.source!.object) || bakedInWorker(e.object))) {
      void runInWorker(
        {
          objects: edits.map((e) => ({ ...e.object, colorId: e.patch.color?.id ?? e.block.color.id })),
          objectIds: edits.map((e) => e.block.id),
          involved: edits.map((e) => e.block),
          apply(current, baked) {
            const results = new Map(edits.map((e, i) => [e.block.id, { e, stitches: baked[i] ?? [] }]));
            const list = current.doc.blocks.map((b) => {
              const r = results.get(b.id);
              if (!r || r.stitches.length === 0) return b;
              const object = { ...r.e.object, colorId: r.e.patch.color?.id ?? b.color.id };
              return { ...withStitches(b, r.stitches), source: { object }, ...(r.e.patch.color && { color: r.e.patch.color }) };
            });
            core.commitBlocks(list);
          },
        },
        false,
      );
      return;
    }
    immediate((current) => {
      const replaced = new Map<string, StitchBlock>();
      for (const e of edits) {
        let stitches: Stitch[];
        try {
          stitches = conversion().compileAlone(e.object);
        } catch (error) {
          throw toCalculationError(error, 'stitch-plan', blockName(e.block), true);
        }
        if (stitches.length > 0)
          replaced.set(e.block.id, { ...withStitches(e.block, stitches), source: { object: e.object }, ...(e.patch.color && { color: e.patch.color }) });
      }
      return { blocks: current.doc.blocks.map((b) => replaced.get(b.id) ?? b) };
    });
  }

  function moveBlocks(ids: readonly string[], dx: number, dy: number) {
    const tab = core.active();
    if (!tab || ids.length === 0 || (dx === 0 && dy === 0)) return;
    const named = namedBlocks(tab, ids);
    if (named.some((b) => b.source && isQuilt(b.source.object))) return void transformBlocks(ids, { kind: 'move', dx, dy });
    immediate((current) => {
      const wanted = new Set(ids);
      const list = current.doc.blocks.map((b) => {
        if (!wanted.has(b.id)) return b;
        if (!b.source) return movedBlock(b, dx, dy);
        const object = transformObject(b.source.object, { kind: 'move', dx, dy });
        // A redwork route keeps its shape under a move, so its stitches move with it instead of a worker bake.
        if (isRedwork(b.source.object)) return { ...movedBlock(b, dx, dy), source: { object } };
        return recompiled(b, object);
      });
      return { blocks: list };
    });
  }

  function transformBlocks(ids: readonly string[], t: BlockTransform) {
    const tab = core.active();
    if (!tab || ids.length === 0) return;
    const named = namedBlocks(tab, ids);
    const live = named.filter((b) => b.source);
    if (live.some((b) => bakedInWorker(b.source!.object))) {
      const objects = live.map((b) => turnQuilt(transformObject(b.source!.object, t), t));
      void runInWorker(
        {
          objects,
          objectIds: live.map((b) => b.id),
          involved: named,
          apply(current, baked) {
            const results = new Map(live.map((b, i) => [b.id, { object: objects[i]!, stitches: baked[i] ?? [] }]));
            const wanted = new Set(ids);
            const list = current.doc.blocks.flatMap((b) => {
              if (!wanted.has(b.id)) return [b];
              if (!b.source) return transformRawBlock(b, t);
              const r = results.get(b.id);
              return r && r.stitches.length > 0 ? [{ ...withStitches(b, r.stitches), source: { object: r.object } }] : [b];
            });
            core.commitBlocks(list);
          },
        },
        false,
      );
      return;
    }
    immediate((current) => {
      const wanted = new Set(ids);
      const list = current.doc.blocks.flatMap((b) => {
        if (!wanted.has(b.id)) return [b];
        if (!b.source) return transformRawBlock(b, t);
        return [recompiled(b, transformObject(b.source.object, t))];
      });
      return { blocks: list };
    });
  }

  return {
    addLiveObjects(items: readonly LiveItem[]) {
      if (items.some((i) => bakedInWorker(i.object))) {
        void addLiveObjectsAsync(items).catch(() => undefined);
        return;
      }
      immediate((tab) => {
        const added = items.flatMap((item) => {
          const stitches = conversion().compileAlone(item.object);
          return stitches.length > 0 ? [newLiveBlock(item, stitches)] : [];
        });
        if (added.length === 0) return null;
        // New colours join the palette directly; the recent colours stay as they are.
        const palette = [...tab.doc.palette];
        for (const b of added) {
          const key = colorIdentityKey(b.color);
          if (!palette.some((e) => colorIdentityKey(e) === key)) palette.push({ ...b.color, id: key });
        }
        core.commitDoc({ ...tab.doc, palette, blocks: [...tab.doc.blocks, ...added] }, { selection: added.map((b) => b.id), plain: true });
        return null;
      });
    },
    addLiveObjectsAsync,

    editLiveBlocks,
    editLiveBlock: (id: string, patch: LivePatch) => editLiveBlocks([{ id, patch }]),
    moveBlocks,
    transformBlocks,

    /** Merges the named live running lines into one redwork line per colour; false when they cannot merge. */
    async createRedwork(ids: readonly string[], options: { name: string; gapMm: number; stitchLenMm: number }): Promise<boolean> {
      const tab = core.active();
      if (!tab) return false;
      const named = namedBlocks(tab, ids);
      if (named.length === 0 || named.length < new Set(ids).size || named.some((b) => !b.source)) return false;
      const merged = mergeRedwork(
        blocksAsProject(tab, named),
        named.map((b) => b.id),
        options,
      );
      if (!merged || 'refused' in merged) return false;
      const objects = merged.project.objects;
      const done = await runInWorker(
        {
          objects,
          objectIds: objects.map((o) => o.id),
          involved: named,
          sameColorAndOrder: true,
          apply(current, baked) {
            const results = new Map(objects.map((o, i) => [o.id, { object: o, stitches: baked[i] ?? [] }]));
            const involved = new Set(named.map((b) => b.id));
            const list = current.doc.blocks.flatMap((b) => {
              if (!involved.has(b.id)) return [b];
              const r = results.get(b.id);
              if (!r) return [];
              return [{ ...withStitches(b, r.stitches), name: r.object.name, color: { ...b.color, id: r.object.colorId }, source: { object: r.object } }];
            });
            core.commitBlocks(list, merged.selection);
            return true;
          },
        },
        true,
      );
      return done === true;
    },

    /** Splits the named redwork blocks into one running line per sub-path, named `name` and a number; false when nothing splits. */
    async dissolveRedwork(ids: readonly string[], name: string): Promise<boolean> {
      const tab = core.active();
      if (!tab) return false;
      const named = namedBlocks(tab, ids).filter((b) => b.source);
      if (named.length === 0) return false;
      const split = splitRedwork(
        blocksAsProject(tab, named),
        named.map((b) => b.id),
        name,
      );
      if (!split || 'refused' in split) return false;
      // The parts of each dissolved block, in order: the first keeps the block's id.
      const partsOf = new Map<string, DesignObject[]>();
      let owner = '';
      const namedIds = new Set(named.map((b) => b.id));
      for (const o of split.project.objects) {
        if (namedIds.has(o.id)) owner = o.id;
        partsOf.set(owner, [...(partsOf.get(owner) ?? []), o]);
      }
      const dissolved = named.filter((b) => isRedwork(b.source!.object));
      const parts = dissolved.flatMap((b) => partsOf.get(b.id) ?? []);
      const done = await runInWorker(
        {
          objects: parts,
          objectIds: parts.map((o) => o.id),
          involved: dissolved,
          sameColorAndOrder: true,
          apply(current, baked) {
            const stitchesOf = new Map(parts.map((o, i) => [o.id, baked[i] ?? []]));
            const list = current.doc.blocks.flatMap((b) => {
              const own = dissolved.some((d) => d.id === b.id) ? partsOf.get(b.id) : undefined;
              if (!own) return [b];
              return own.map((o) => ({ ...withStitches(b, stitchesOf.get(o.id) ?? []), id: o.id, name: o.name, source: { object: o } }));
            });
            core.commitBlocks(list, split.selection);
            return true;
          },
        },
        true,
      );
      return done === true;
    },

    clearLiveWorkError() {
      if (core.state.liveWorkError !== null || core.state.liveWorkDiagnostic !== null) {
        core.set({ ...core.state, liveWorkError: null, liveWorkDiagnostic: null });
      }
    },
  };
}
