import { beforeAll, describe, expect, it } from 'vitest';
import type { DesignObject, PaletteEntry, Stitch } from '../../document/model';
import type { BlockReshaping } from '../../engine/stitchBlocks';
import { blocksMove, blocksStats, blocksToPlan, isMoveOf, placedStitches, stitchStats, type StitchBlock } from '../../document/stitchFiles/stitchBlocks';
import type { StitchDocument } from '../../document/stitchFiles/stitchDocument';
import { blockReshaping, type ReshapingBinding } from '../../engine/stitchBlocks';
import { loadTestEngine } from '../../document/testing/engine';
import { testSettings } from '../../document/testing/fixtures';
import type { EngineModule } from '../../engine/engine';
import { compileObjectAlone } from '../../engine/stitchJobs';
import { settingsSnapshot } from '../settings/settingsStore';
import { createStitchFileStore, STITCH_HISTORY_LIMIT } from './stitchFileStore';
import type { StitchFileServices } from './stitchFileCore';
import { stitchRedworkRequest } from '../../editor/redwork/openRedwork';
import { applyRedwork } from '../../editor/redwork/redworkDialog';

let engine: EngineModule;
beforeAll(async () => {
  engine = await loadTestEngine();
});

const red: PaletteEntry = { id: 'red', hex: '#c81e1e', name: 'Rot' };
const blue: PaletteEntry = { id: 'blue', hex: '#1e40c8', name: 'Blau' };
const st = (x: number, y: number, cmd: Stitch['cmd'] = 'stitch'): Stitch => ({ x, y, cmd });

function block(id: string, color: PaletteEntry, extra: Partial<StitchBlock> = {}): StitchBlock {
  return { id, color, stitches: [st(0, 0), st(1, 0), st(2, 0)], ...extra };
}

function line(id: string, extra: Partial<DesignObject> = {}): DesignObject {
  const anchors = [0, 5].map((x) => ({ p: { x, y: 0 }, hIn: null, hOut: null, smooth: false }));
  return {
    id,
    name: `line ${id}`,
    colorId: 'red',
    path: { subpaths: [{ anchors, closed: false }] },
    params: { mode: 'running', stitchLenMm: 2 },
    visible: true,
    locked: false,
    ...extra,
  };
}

const quilt = (id: string): DesignObject => ({ ...line(id), params: { mode: 'quilt', spacingMm: 4 } as unknown as DesignObject['params'] });

function doc(blocks: StitchBlock[], name = 'rose.dst'): StitchDocument {
  return { name, sourceFormat: 'dst', blocks, palette: [] };
}

/** A store over fakes: objects "compile" to their anchors; worker bakes wait until the test settles them. */
function setup() {
  const bakes: { objects: readonly DesignObject[]; resolve: (s: Stitch[][]) => void; reject: (e: unknown) => void; signal: AbortSignal }[] = [];
  const reshaping: BlockReshaping = {
    rotateStitches: (s) => [...s],
    scaleStitches: (s, fx, fy, c) => s.map((p) => ({ ...p, x: c.x + (p.x - c.x) * fx, y: c.y + (p.y - c.y) * fy })),
    longestStitch: () => 1,
    respaceStitches: (s) => [...s],
    detectSpine: () => null,
    detectFill: () => null,
  };
  const compileAlone = (o: DesignObject): Stitch[] => o.path.subpaths.flatMap((sp) => sp.anchors.map((a) => st(a.p.x, a.p.y)));
  const services: StitchFileServices = {
    conversion: () => ({ reshaping, compileAlone }),
    bake: (objects, signal) => new Promise((resolve, reject) => bakes.push({ objects, resolve, reject, signal })),
    defaultHoop: () => ({ name: '100 x 100', widthMm: 100, heightMm: 100 }),
  };
  const store = createStitchFileStore(services);
  const blocks = () => store.active()!.doc.blocks;
  return { store, bakes, blocks };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe('stitch-file store: tabs and history', () => {
  it('opens a plan as one block per colour and keeps only 60 undo steps', () => {
    const { store, blocks } = setup();
    store.openPlan('rose.dst', 'dst', {
      stitches: [st(0, 0), st(1, 1), st(1, 1, 'colorChange'), st(2, 2), st(3, 3), st(3, 3, 'end')],
      threadOrder: [red, blue],
    });
    expect(blocks().map((b) => b.color.hex)).toEqual([red.hex, blue.hex]);
    expect(store.tabInfo()).toEqual([{ id: store.get().activeId, name: 'rose.dst', dirty: false }]);
    const first = blocks()[0]!.id;
    for (let i = 0; i < STITCH_HISTORY_LIMIT + 1; i++) store.renameBlock(first, `name ${i}`);
    let undone = 0;
    while (store.active()!.past.length > 0) {
      store.undo();
      undone++;
    }
    expect(undone).toBe(60);
    expect(blocks()[0]!.name).toBe('name 0');
    store.redo();
    expect(blocks()[0]!.name).toBe('name 1');
  });

  it('activates the tab at the closed position, else the new last one', () => {
    const { store } = setup();
    const [a, b, c] = ['a', 'b', 'c'].map((id) => store.openDoc(doc([block('x', red)]), id));
    store.setActive(b!);
    store.closeTab(b!);
    expect(store.get().activeId).toBe(c);
    store.openDoc(doc([block('x', red)]), 'd');
    store.closeTab('d');
    expect(store.get().activeId).toBe(c);
    store.closeTab(c!);
    expect(store.get().activeId).toBe(a);
    store.closeTab(a!);
    expect(store.get().activeId).toBeNull();
  });

  it('reorders tabs, finds paths by their document and keeps reference paths on restore only', () => {
    const { store } = setup();
    store.openDoc(doc([block('x', red)]), 'a', '/home/me/rose.dst');
    store.openDoc(doc([block('x', red)]), 'b', 'kiv-document://abc-1/rose.tessal');
    store.reorderTab('b', 'a');
    expect(store.get().tabs).toEqual(['b', 'a']);
    expect(store.docIdForPath('kiv-document://abc-1/other.name')).toBe('b');
    expect(store.docIdForPath('/home/me/rose.dst')).toBe('a');
    store.restoreSession(
      [
        { id: 'c', doc: doc([block('x', red)]), filePath: '/home/me/tulip.dst' },
        { id: 'd', doc: doc([block('x', blue)]), filePath: 'kiv-document://abc-2/tulip.tessal' },
      ],
      'c',
    );
    expect(store.get().activeId).toBe('c');
    expect(store.get().docs.c!.filePath).toBeUndefined();
    expect(store.get().docs.d!.filePath).toBe('kiv-document://abc-2/tulip.tessal');
    expect(store.get().docs.d!.doc.palette.map((e) => e.hex)).toEqual([blue.hex]);
  });

  it('completeSave keeps edits made during the save, and makes a rename by the save undoable', () => {
    const { store, blocks } = setup();
    const id = store.openDoc(doc([block('x', red), block('y', blue)]));
    const atStart = store.active()!.doc;
    store.toggleHidden('y');
    const saved = { ...atStart, name: 'Garden' };
    store.completeSave(id, atStart, saved, '/home/me/Garden.tessal');
    const tab = store.active()!;
    expect(tab.saved).toBe(saved);
    expect(tab.filePath).toBe('/home/me/Garden.tessal');
    expect(blocks()[1]!.hidden).toBe(true);
    expect(store.anyDirty()).toBe(true);

    store.undo();
    const again = store.active()!.doc;
    store.completeSave(id, again, { ...again, name: 'Garden' }, '/home/me/Garden.tessal');
    expect(store.active()!.doc.name).toBe('Garden');
    expect(store.anyDirty()).toBe(false);
    store.undo();
    expect(store.active()!.doc.name).toBe('rose.dst');
  });
});

describe('stitch-file store: block operations', () => {
  it('never merges across a hidden block', () => {
    const { store, blocks } = setup();
    store.openDoc(doc([block('a', red), block('b', red, { hidden: true }), block('c', red)]));
    const before = store.active()!.doc;
    store.mergeSameColor();
    expect(store.active()!.doc).toBe(before);
    store.toggleHidden('b');
    store.mergeSameColor();
    expect(blocks().map((b) => b.id)).toEqual(['a']);
  });

  it('toggling a trim twice restores the commands and leaves the block raw', () => {
    const { store, blocks } = setup();
    const stitches = [st(0, 0), st(1, 0), st(5, 0, 'jump'), st(6, 0)];
    store.openDoc(doc([block('a', red, { stitches, source: { object: line('a') } })]));
    store.toggleTrim('a', 2);
    expect(blocks()[0]!.stitches.map((s) => s.cmd)).toEqual(['stitch', 'stitch', 'trim', 'jump', 'stitch']);
    expect(blocks()[0]!.source).toBeUndefined();
    store.toggleTrim('a', 3);
    expect(blocks()[0]!.stitches).toEqual(stitches);
    expect(blocks()[0]!.source).toBeUndefined();
  });

  it('recolours the selection, keeps selected ids that survive, and moves selected blocks as one run', () => {
    const { store, blocks } = setup();
    store.openDoc(doc([block('a', red), block('b', red), block('c', blue), block('d', blue)]));
    store.recolorSelected('#00ff00');
    expect(store.active()!.past).toHaveLength(0);
    store.setSelection(['a', 'c']);
    store.reorderMany(['a', 'c'], 4);
    expect(blocks().map((b) => b.id)).toEqual(['b', 'd', 'a', 'c']);
    store.recolorSelected('#00ff00');
    expect(blocks()[2]!.color).toEqual({ id: '#00ff00', hex: '#00ff00', name: '#00ff00' });
    expect(store.active()!.doc.recentColors).toEqual(['#00ff00']);
    store.removeSelected();
    expect(blocks().map((b) => b.id)).toEqual(['b', 'd']);
    expect(store.active()!.selectedIds).toEqual([]);
  });

  it('applies a thread palette with its replacements or refuses it whole', () => {
    const { store, blocks } = setup();
    store.openDoc(doc([block('a', red), block('b', blue)]));
    const palette = store.active()!.doc.palette;
    const green = { id: 'g', hex: '#00aa00', name: 'Grün' };
    const cases: { name: string; entries: unknown[]; replacements?: Record<string, string>; error: string }[] = [
      { name: 'repeated ids', entries: [green, { ...green, hex: '#000000' }], error: 'invalid palette ids' },
      { name: 'replacement outside the palette', entries: [green], replacements: { [palette[0]!.id]: 'nope' }, error: 'invalid replacement' },
      { name: 'a used colour without its entry', entries: [green], error: 'used colour needs replacement' },
    ];
    for (const c of cases) expect(() => store.applyThreadPalette(c.entries, c.replacements), c.name).toThrow(c.error);
    expect(store.active()!.past).toHaveLength(0);
    store.applyThreadPalette([green, palette[1]!], { [palette[0]!.id]: 'g' });
    expect(blocks().map((b) => b.color.hex)).toEqual(['#00aa00', blue.hex]);
    expect(store.active()!.doc.palette.map((e) => e.id)).toEqual(['g', palette[1]!.id]);
    store.removePaletteColor('g');
    expect(store.active()!.doc.palette).toHaveLength(2);
    store.addPaletteColor('#123456');
    store.removePaletteColor('#123456');
    expect(store.active()!.doc.palette).toHaveLength(2);
  });

  it('moves raw and live blocks, and a move by nothing records no step', () => {
    const { store, blocks } = setup();
    store.openDoc(doc([block('raw', red), block('live', red, { source: { object: line('live') } })]));
    store.moveBlocks(['raw', 'live'], 0, 0);
    expect(store.active()!.past).toHaveLength(0);
    store.moveBlocks(['raw', 'live'], 2, 1);
    expect(placedStitches(blocks()[0]!)[0]).toEqual(st(2, 1));
    expect(blocks()[1]!.source!.object.path.subpaths[0]!.anchors[0]!.p).toEqual({ x: 2, y: 1 });
    expect(placedStitches(blocks()[1]!)).toEqual([st(2, 1), st(7, 1)]);
    expect(store.active()!.past).toHaveLength(1);
  });

  it('undoes and redoes moves one step each, to the positions to the last digit, also across an edit that folds the offsets in', () => {
    const { store, blocks } = setup();
    store.openDoc(doc([block('a', red, { stitches: [st(0.1, 0.2), st(1.3, 0.7)] }), block('b', blue, { stitches: [st(4, 4, 'jump'), st(4.4, 5.1)] })]));
    const positions = () => blocks().map(placedStitches);
    const seen = [positions()];
    const steps = [
      () => store.moveBlocks(['a', 'b'], 0.5, 0),
      () => store.moveBlocks(['a'], 0.1, -0.1),
      () => store.mergeUp('b'),
      () => store.moveBlocks(['a'], -5, 0.37),
    ];
    for (const step of steps) {
      step();
      seen.push(positions());
    }
    expect(store.active()!.past).toHaveLength(steps.length);
    for (let i = steps.length - 1; i >= 0; i--) {
      store.undo();
      expect(positions()).toEqual(seen[i]);
    }
    for (let i = 1; i <= steps.length; i++) {
      store.redo();
      expect(positions()).toEqual(seen[i]);
    }
    // A move's undo step holds the very stitches of the moved blocks, no copy.
    const [opened, moved] = store.active()!.past;
    expect(moved!.blocks.map((b) => b.stitches)).toEqual(opened!.blocks.map((b) => b.stitches));
    expect(moved!.blocks[0]!.stitches).toBe(opened!.blocks[0]!.stitches);
  });

  it.each([
    { name: 'every block', ids: ['a', 'hidden', 'b'], moves: [[0.5, -0.25]], translated: true },
    {
      name: 'the visible blocks, twice',
      ids: ['a', 'b'],
      moves: [
        [0.1, 0],
        [0.1, 0.3],
      ],
      translated: true,
    },
    { name: 'every block, one of them moved alone before', first: 'a', ids: ['a', 'hidden', 'b'], moves: [[0.1, 0.7]], translated: true },
    { name: 'one of two visible blocks', ids: ['a'], moves: [[0.5, 0]], translated: false },
    { name: 'only the hidden block', ids: ['hidden'], moves: [[0.5, 0]], translated: false },
  ])('a whole-design move of $name moves the kept plan to the plan a rebuild gives, and no other move does', ({ first, ids, moves, translated }) => {
    const { store, blocks } = setup();
    store.openDoc(
      doc([
        block('a', red, { stitches: [st(0, 0), st(1.1, 0.3), st(2.7, 1.9)] }),
        block('hidden', blue, { stitches: [st(5, 5), st(6, 5)], hidden: true }),
        block('b', blue, { stitches: [st(3, 3, 'jump'), st(3.3, 4.1), st(0.1, 7.7), st(0.1, 7.7, 'trim')] }),
      ]),
    );
    // The same moves made stitch by stitch, on blocks without offsets.
    let byStitch = blocks();
    let beforeMove = byStitch;
    const move = (which: readonly string[], dx: number, dy: number) => {
      store.moveBlocks(which, dx, dy);
      beforeMove = byStitch;
      byStitch = byStitch.map((b) => (which.includes(b.id) ? { ...b, stitches: b.stitches.map((p) => ({ ...p, x: p.x + dx, y: p.y + dy })) } : b));
    };
    if (first) move([first], 0.3, 0.2);
    let before = blocks();
    // The plan the picture keeps through the moves, drawn moved by their sum, with the statistics of the moved blocks.
    const kept = blocksToPlan(before);
    const shift = { dx: 0, dy: 0 };
    const near = (a: readonly Stitch[], b: readonly Stitch[]) => {
      expect(a.map((p) => p.cmd)).toEqual(b.map((p) => p.cmd));
      expect(Math.max(...a.map((p, i) => Math.hypot(p.x - b[i]!.x, p.y - b[i]!.y)))).toBeLessThan(1e-12);
    };
    const translatedIsRebuilt = () => {
      const stitches = kept.stitches.map((p) => ({ ...p, x: p.x + shift.dx, y: p.y + shift.dy }));
      const rebuilt = blocksToPlan(blocks());
      near(stitches, rebuilt.stitches);
      near(stitches, blocksToPlan(byStitch).stitches);
      expect(kept.threadOrder).toEqual(rebuilt.threadOrder);
      const { threadMm, ...bounds } = stitchStats(stitches);
      for (const [key, value] of Object.entries(bounds)) expect(blocksStats(blocks())[key as keyof typeof bounds]).toBeCloseTo(value, 12);
      expect(blocksStats(blocks())).toEqual(rebuilt.stats);
      expect(rebuilt.stats.threadMm).toBeCloseTo(threadMm, 9);
    };
    const step = (expected: readonly number[]) => {
      const got = blocksMove(before, blocks());
      expect(got!.dx).toBeCloseTo(expected[0]!, 12);
      expect(got!.dy).toBeCloseTo(expected[1]!, 12);
      shift.dx += got!.dx;
      shift.dy += got!.dy;
      translatedIsRebuilt();
    };
    for (const [dx, dy] of moves) {
      move(ids, dx!, dy!);
      // A block's swatch stays when the block is a move of the one it showed.
      expect(isMoveOf(blocks()[0]!, before[0]!)).toBe(ids.includes('a'));
      if (!translated) return void expect(blocksMove(before, blocks())).toBeNull();
      step([dx!, dy!]);
      before = blocks();
    }
    // An undo moves back.
    store.undo();
    byStitch = beforeMove;
    const [dx, dy] = moves[moves.length - 1]!;
    step([-dx!, -dy!]);
    store.redo();
    // A recolour after the move is an edit of its own.
    store.setSelection(['a']);
    store.recolorSelected(red);
    store.moveBlocks(['a', 'b'], 1, 0);
    expect(blocksMove(before, blocks())).toBeNull();
  });

  it('answers no project when no raw piece converts', () => {
    const { store } = setup();
    store.openDoc(doc([block('a', red, { stitches: [st(0, 0)] })]));
    expect(store.buildProject()).toBeNull();
    store.openDoc(doc([block('b', red, { source: { object: line('b') }, hidden: true })]));
    const project = store.buildProject()!;
    expect(project.objects.map((o) => [o.id, o.visible, o.colorId])).toEqual([['b', false, red.hex]]);
  });
});

describe('stitch-file store: live work', () => {
  it('drops a bake overtaken by undo, without "stale"', async () => {
    const { store, bakes, blocks } = setup();
    store.openDoc(doc([block('q', red, { source: { object: quilt('q') } })]));
    store.editLiveBlocks([{ id: 'q', patch: { params: { mode: 'quilt', spacingMm: 6 } as unknown as DesignObject['params'] } }]);
    expect(store.get().liveWorkBusy).toBe(true);
    store.undo();
    expect(bakes[0]!.signal.aborted).toBe(true);
    expect(store.get().liveWorkBusy).toBe(false);
    bakes[0]!.resolve([[st(9, 9)]]);
    await flush();
    expect(store.get().liveWorkError).toBeNull();
    expect(blocks()[0]!.stitches).toHaveLength(3);
  });

  it('an immediate edit while a bake runs keeps the tab busy until the bake lands', async () => {
    const { store, bakes, blocks } = setup();
    store.openDoc(doc([block('q', red, { source: { object: quilt('q') } }), block('l', red, { source: { object: line('l') } })]));
    store.editLiveBlocks([{ id: 'q', patch: { params: { mode: 'quilt', spacingMm: 6 } as unknown as DesignObject['params'] } }]);
    store.editLiveBlocks([{ id: 'l', patch: { params: { mode: 'running', stitchLenMm: 3 } } }]);
    expect(store.get().liveWorkBusy).toBe(true);
    bakes[0]!.resolve([[st(9, 9)]]);
    await flush();
    expect(store.get().liveWorkBusy).toBe(false);
    expect(blocks()[0]!.stitches).toEqual([st(9, 9)]);
  });

  it('a recolour during a redwork merge makes it stale, but not a parameter edit', async () => {
    const { store, bakes, blocks } = setup();
    store.openDoc(doc([block('a', red, { source: { object: line('a') } }), block('b', red, { source: { object: line('b') } })]));
    const merging = store.createRedwork(['a', 'b'], { name: 'Redwork', gapMm: 2, stitchLenMm: 2 });
    expect(bakes[0]!.objects.map((o) => [o.id, o.params.mode === 'running' && o.params.redworkGapMm])).toEqual([['a', 1]]);
    store.setSelection(['a']);
    store.recolorSelected('#000000');
    bakes[0]!.resolve([[st(1, 1)]]);
    expect(await merging).toBe(false);
    expect(store.get().liveWorkError).toBe('stale');

    store.undo();
    const redwork = { ...line('a'), params: { mode: 'running' as const, stitchLenMm: 2, route: 'redwork' as const } };
    store.openDoc(doc([block('r', red, { source: { object: redwork } })]), 'second');
    store.editLiveBlocks([{ id: 'r', patch: { params: { ...redwork.params, stitchLenMm: 3 } } }]);
    store.setSelection(['r']);
    store.recolorSelected('#000000');
    // The recolour replaced the block but kept its source and stitches: the edit still fits.
    bakes[1]!.resolve([[st(4, 4)]]);
    await flush();
    expect(store.get().liveWorkError).toBeNull();
    expect(blocks()[0]!.stitches).toEqual([st(4, 4)]);
    expect(blocks()[0]!.color.hex).toBe('#000000');
  });

  it('merges live lines into redwork when the bake fits, and reports a failure to the caller', async () => {
    const { store, bakes, blocks } = setup();
    store.openDoc(doc([block('a', red, { source: { object: line('a') } }), block('b', red, { source: { object: line('b') } })]));
    const merging = store.createRedwork(['a', 'b'], { name: 'Redwork', gapMm: 0.4, stitchLenMm: 2 });
    bakes[0]!.resolve([[st(1, 1), st(2, 2)]]);
    expect(await merging).toBe(true);
    expect(blocks().map((b) => [b.id, b.name, b.stitches.length])).toEqual([['a', 'Redwork', 2]]);
    expect(store.active()!.selectedIds).toEqual(['a']);

    const dissolving = store.dissolveRedwork(['a'], 'Linie');
    bakes[1]!.reject(new Error('compute.unavailable'));
    await expect(dissolving).rejects.toThrow('compute.unavailable');
    expect(store.get().liveWorkError).toBe('compute.unavailable');
    expect(store.get().liveWorkBusy).toBe(false);
    expect(await store.createRedwork(['a', 'missing'], { name: 'R', gapMm: 0, stitchLenMm: 2 })).toBe(false);
  });

  it('redwork from a stitch tab: live running lines only, applied after the bake, "stale" after a recolour meanwhile', async () => {
    const { store, bakes, blocks } = setup();
    store.openDoc(doc([block('a', red, { source: { object: line('a') } }), block('b', red, { source: { object: line('b') } }), block('raw', blue)]));
    const target = { current: () => store.active()?.doc ?? null, createRedwork: store.createRedwork };
    store.setSelection(['a', 'raw']);
    expect(stitchRedworkRequest(store.active()!)).toBeNull();
    for (const recolour of [true, false]) {
      store.setSelection(['a', 'b']);
      const request = stitchRedworkRequest(store.active()!)!;
      expect(request.objects.map((o) => [o.id, request.palette.find((p) => p.id === o.colorId)?.hex])).toEqual([
        ['a', red.hex],
        ['b', red.hex],
      ]);
      const applying = applyRedwork({ target: 'stitch', ...request }, { gapMm: 0, stitchLenMm: 2 }, target, 'Redwork');
      if (recolour) store.recolorSelected('#000000');
      bakes.at(-1)!.resolve([[st(1, 1), st(2, 2)]]);
      expect(await applying).toBe(recolour ? 'stale' : 'ok');
      if (recolour) store.undo();
    }
    expect(blocks().map((b) => b.name)).toEqual(['Redwork', undefined]);
    expect(await applyRedwork({ target: 'stitch', document: {}, ids: [], objects: [], palette: [] }, { gapMm: 0, stitchLenMm: 2 }, target, 'R')).toBe('stale');
  });

  it("switching a live block's stitch mode and back restores the parameters it had", () => {
    const { store, blocks } = setup();
    store.openDoc(doc([block('a', red, { source: { object: line('a', { params: { mode: 'running', stitchLenMm: 3.5 } }) } })]));
    store.editLiveBlocks([{ id: 'a', patch: { params: { mode: 'satin', widthMm: 2 } as DesignObject['params'] } }]);
    expect(blocks()[0]!.source!.object.params.mode).toBe('satin');
    store.editLiveBlocks([{ id: 'a', patch: { params: { mode: 'running', stitchLenMm: 2.5 } } }]);
    expect(blocks()[0]!.source!.object.params).toEqual({ mode: 'running', stitchLenMm: 3.5 });
    store.undo();
    expect(blocks()[0]!.source!.object.params.mode).toBe('satin');
  });

  it('adds live objects at once, selected, with their colours in the palette', () => {
    const { store, blocks } = setup();
    store.openDoc(doc([block('a', red)]));
    store.addLiveObjects([{ object: line('n', { colorId: 'x' }), color: blue }]);
    expect(blocks()).toHaveLength(2);
    expect(blocks()[1]!.source!.object.id).toBe('n');
    expect(store.active()!.selectedIds).toEqual([blocks()[1]!.id]);
    expect(store.active()!.doc.palette.map((e) => e.hex)).toEqual([red.hex, blue.hex]);
  });
});

describe('stitch-file store: raw pieces through the engine', () => {
  it('turns a line sewn back and forth into a bean line and serpentine rows into a fill', () => {
    const services: StitchFileServices = {
      conversion: () => ({
        reshaping: blockReshaping(engine as unknown as ReshapingBinding),
        compileAlone: (o) => compileObjectAlone(engine, o, settingsSnapshot(testSettings)),
      }),
      bake: () => Promise.reject(new Error('not used')),
      defaultHoop: () => testSettings.defaultHoop,
    };
    const store = createStitchFileStore(services);
    const pass = (from: number, to: number) => Array.from({ length: Math.abs(to - from) / 2 + 1 }, (_, i) => st(from + Math.sign(to - from) * 2 * i, 0));
    const bean = [...pass(0, 20), ...pass(18, 0), ...pass(2, 20)];
    const rows: Stitch[] = [];
    for (let r = 0; r <= 50; r++) for (let t = 0; t <= 20; t += 2) rows.push(st(r % 2 ? 20 - t : t, 30 + r * 0.4));
    const jump = st(0, 30, 'jump');
    store.openDoc(doc([block('raw', red, { stitches: [...bean, jump, ...rows], name: 'Rose' })]));
    store.convertToLive([]);
    const [line, fill] = store.active()!.doc.blocks;
    expect(line!.source!.object).toMatchObject({ name: 'Rose', params: { mode: 'running', bean: true, stitchLenMm: 2 } });
    expect(fill!.source!.object.params).toMatchObject({ mode: 'fill', angleDeg: 0, underlay: 'none', maxStitchLenMm: 3 });
    expect((fill!.source!.object.params as { spacingMm: number }).spacingMm).toBeCloseTo(0.4, 1);
    expect(fill!.stitches.length).toBeGreaterThan(0);
    expect(store.buildProject()!.objects.map((o) => o.params.mode)).toEqual(['running', 'fill']);
  });
});
