import { beforeAll, describe, expect, it } from 'vitest';
import type { PaletteEntry, Stitch, StitchCommand } from '../model';
import {
  blockPositionOfStitch,
  blocksToPlan,
  countMergeable,
  deleteBlock,
  joinStitches,
  jumpRunStarts,
  mergeSameColor,
  mergeWithPrevious,
  moveBlock,
  paletteFromBlocks,
  rememberBlockColors,
  reorderBlocks,
  setBlockColor,
  sortBlocksByColor,
  splitBlock,
  splitBlockAtJumps,
  stitchIndexOfBlockPosition,
  stitchStats,
  toggleTrimBeforeJump,
  trimsBeforeJump,
  type StitchBlock,
} from './stitchBlocks';
import { loadTestEngine } from '../testing/engine';

beforeAll(loadTestEngine);

const s = (x: number, y: number, cmd: StitchCommand = 'stitch'): Stitch => ({ x, y, cmd });
const red: PaletteEntry = { id: 'red', name: 'Rot', hex: '#CB3939' };
const alsoRed: PaletteEntry = { id: 'red2', name: 'Rot 2', hex: '#cb3939' };
const blue: PaletteEntry = { id: 'blue', name: 'Blau', hex: '#2871c5' };
const block = (id: string, color: PaletteEntry, stitches: Stitch[] = [s(0, 0)], extra: Partial<StitchBlock> = {}): StitchBlock => ({
  id,
  color,
  stitches,
  ...extra,
});
const ids = (blocks: readonly StitchBlock[]) => blocks.map((b) => b.id);
const source = { object: { id: 'o' } } as StitchBlock['source'];

describe('stitch statistics', () => {
  it('counts commands, boxes the needle stitches and measures thread and time', () => {
    const stats = stitchStats([s(0, 0), s(3, 4), s(3, 4, 'trim'), s(100, 100, 'jump'), s(6, 8), s(6, 8, 'colorChange'), s(6, 8, 'stop'), s(6, 8, 'end')], 300);
    expect(stats).toEqual({
      stitchCount: 3,
      jumpCount: 1,
      trimCount: 1,
      colorChanges: 1,
      stops: 1,
      minX: 0,
      minY: 0,
      maxX: 6,
      maxY: 8,
      threadMm: 5 * 1.25 * 1.15,
      estMinutes: 3 / 300,
    });
  });
});

describe('block edits', () => {
  const a = block('a', red);
  const b = block('b', blue);
  const c = block('c', red);
  const d = block('d', blue);
  const list = [a, b, c, d];

  it('moves a block, clamping the target; outside the list nothing changes', () => {
    expect(ids(moveBlock(list, 0, 9))).toEqual(['b', 'c', 'd', 'a']);
    expect(ids(moveBlock(list, 3, -2))).toEqual(['d', 'a', 'b', 'c']);
    expect(moveBlock(list, 4, 0)).toBe(list);
    expect(moveBlock(list, 1, 1)).toBe(list);
  });

  it('reorders selected blocks before the block at a position', () => {
    expect(ids(reorderBlocks(list, new Set(['a', 'c']), 4))).toEqual(['b', 'd', 'a', 'c']);
    expect(ids(reorderBlocks(list, new Set(['d']), 1))).toEqual(['a', 'd', 'b', 'c']);
    expect(ids(reorderBlocks(list, new Set(['b', 'd']), 0))).toEqual(['b', 'd', 'a', 'c']);
    expect(reorderBlocks(list, new Set(['a']), 0)).toBe(list);
    expect(reorderBlocks(list, new Set(), 2)).toBe(list);
    expect(reorderBlocks(list, new Set(['a', 'b', 'c', 'd']), 2)).toBe(list);
  });

  it('joins two runs with a trim and a jump, unless the second starts with a jump', () => {
    expect(joinStitches([s(0, 0), s(1, 1)], [s(5, 5)])).toEqual([s(0, 0), s(1, 1), s(1, 1, 'trim'), s(5, 5, 'jump'), s(5, 5)]);
    expect(joinStitches([s(1, 1)], [s(5, 5, 'jump'), s(6, 6)])).toEqual([s(1, 1), s(1, 1, 'trim'), s(5, 5, 'jump'), s(6, 6)]);
    expect(joinStitches([], [s(5, 5)])).toEqual([s(5, 5)]);
  });

  it('merges a block into the one before, which keeps its identity but not its source', () => {
    const withSource = block('a', red, [s(0, 0)], { name: 'Petals', source, hidden: true });
    const merged = mergeWithPrevious([withSource, block('b', blue, [s(2, 2)]), c], 1);
    expect(merged).toEqual([{ id: 'a', color: red, name: 'Petals', hidden: true, stitches: [s(0, 0), s(0, 0, 'trim'), s(2, 2, 'jump'), s(2, 2)] }, c]);
    expect(merged[1]).toBe(c);
    expect(mergeWithPrevious(list, 0)).toBe(list);
    expect(mergeWithPrevious(list, 7)).toBe(list);
  });

  it('merges runs of adjacent visible blocks of one colour; a hidden block breaks a run', () => {
    const run = [block('a', red), block('b', alsoRed), block('c', red), block('d', blue), block('e', blue, [s(1, 1)], { hidden: true }), block('f', blue)];
    expect(countMergeable(run)).toBe(2);
    expect(ids(mergeSameColor(run))).toEqual(['a', 'd', 'e', 'f']);
    // Each join adds a trim and a jump.
    expect(mergeSameColor(run)[0]!.stitches).toHaveLength(1 + 3 + 3);
    expect(mergeSameColor(list)).toBe(list);
  });

  it('deletes and recolours blocks', () => {
    expect(ids(deleteBlock(list, 1))).toEqual(['a', 'c', 'd']);
    expect(deleteBlock(list, -1)).toBe(list);
    const recoloured = setBlockColor(list, 1, red);
    expect(recoloured[1]!.color).toBe(red);
    expect(recoloured[0]).toBe(a);
    expect(setBlockColor(list, 1, blue)).toBe(list);
  });

  it('splits a block before a stitch into itself and a new visible block', () => {
    const named = block('a', red, [s(0, 0), s(1, 1), s(2, 2)], { name: 'Petals', hidden: true, source });
    const [first, second] = splitBlock([named], 0, 1);
    expect(first).toEqual({ id: 'a', color: red, name: 'Petals', hidden: true, stitches: [s(0, 0)] });
    expect(second).toMatchObject({ color: red, stitches: [s(1, 1), s(2, 2)] });
    expect(second!.id).not.toBe('a');
    expect(Object.keys(second!).sort()).toEqual(['color', 'id', 'stitches']);
    expect(splitBlock([named], 0, 0)).toEqual([named]);
    expect(splitBlock([named], 0, 3)).toEqual([named]);
  });

  it('splits a block at its runs of jumps, dropping pieces without needle stitches', () => {
    const stitches = [s(0, 0), s(1, 0), s(5, 0, 'jump'), s(6, 0, 'jump'), s(6, 0), s(9, 0, 'jump'), s(9, 0, 'trim'), s(20, 0, 'jump'), s(21, 0)];
    expect(jumpRunStarts(stitches)).toEqual([2, 5, 7]);
    const parts = splitBlockAtJumps([block('a', red, stitches, { source })], 0);
    expect(parts.map((p) => p.stitches.length)).toEqual([2, 3, 2]);
    expect(parts[0]).toEqual({ id: 'a', color: red, stitches: stitches.slice(0, 2) });
    expect(parts[2]!.color).toBe(red);
    const one = [block('a', red, [s(0, 0), s(1, 1, 'jump')])];
    expect(splitBlockAtJumps(one, 0)).toBe(one);
  });

  it('counts and toggles the trims before a jump', () => {
    const stitches = [s(0, 0), s(1, 1, 'trim'), s(1, 1, 'trim'), s(5, 5, 'jump'), s(5, 5), s(9, 9, 'jump')];
    expect([trimsBeforeJump(stitches, 3), trimsBeforeJump(stitches, 4), trimsBeforeJump(stitches, 5), trimsBeforeJump(stitches, 0)]).toEqual([2, 0, 0, 0]);
    expect(toggleTrimBeforeJump(stitches, 3)).toEqual([s(0, 0), s(5, 5, 'jump'), s(5, 5), s(9, 9, 'jump')]);
    expect(toggleTrimBeforeJump(stitches, 5)).toEqual([...stitches.slice(0, 5), s(5, 5, 'trim'), s(9, 9, 'jump')]);
    expect(toggleTrimBeforeJump(stitches, 4)).toBe(stitches);
  });

  it('sorts blocks by hex, keeping the order of equal colours', () => {
    const sorted = sortBlocksByColor([block('x', red), block('y', blue), block('z', alsoRed)]);
    expect(ids(sorted)).toEqual(['y', 'x', 'z']);
    expect(sortBlocksByColor(sorted)).toBe(sorted);
  });
});

describe('positions in the plan of the blocks', () => {
  // Plan: a0 a1 | cc jump b0 b1 | cc c0(jump) c1 | end
  const blocks = [
    block('a', red, [s(0, 0), s(1, 1)]),
    block('h', blue, [s(7, 7)], { hidden: true }),
    block('b', blue, [s(2, 2), s(3, 3)]),
    block('e', red, []),
    block('c', red, [s(4, 4, 'jump'), s(5, 5)]),
  ];

  it('maps plan indices to blocks and back', () => {
    const plan = blocksToPlan(blocks).stitches;
    expect(plan.map((x) => x.cmd)).toEqual(['stitch', 'stitch', 'colorChange', 'jump', 'stitch', 'stitch', 'colorChange', 'jump', 'stitch', 'end']);
    const positions = plan.map((_, k) => blockPositionOfStitch(blocks, k));
    expect(positions).toEqual([
      { blockIndex: 0, offset: 0 },
      { blockIndex: 0, offset: 1 },
      undefined,
      { blockIndex: 2, offset: 0 },
      { blockIndex: 2, offset: 0 },
      { blockIndex: 2, offset: 1 },
      undefined,
      { blockIndex: 4, offset: 0 },
      { blockIndex: 4, offset: 1 },
      undefined,
    ]);
    expect(blockPositionOfStitch(blocks, 99)).toBeUndefined();
    expect([0, 1, 2].map((o) => stitchIndexOfBlockPosition(blocks, 2, o))).toEqual([4, 5, 6]);
    expect(stitchIndexOfBlockPosition(blocks, 4, -3)).toBe(7);
    expect(stitchIndexOfBlockPosition(blocks, 4, 9)).toBe(9);
    expect([1, 3, 8].map((i) => stitchIndexOfBlockPosition(blocks, i, 0))).toEqual([9, 9, 9]);
  });
});

describe('block colours', () => {
  it('builds a palette of distinct block colours keyed by identity', () => {
    expect(paletteFromBlocks([block('a', red), block('b', alsoRed), block('c', blue)])).toEqual([
      { ...red, id: '#cb3939' },
      { ...blue, id: '#2871c5' },
    ]);
  });

  it('merges block colours into the palette and remembers the colours an edit introduced', () => {
    const applique = (fabricHex: string) => ({ object: { id: 'o', params: { mode: 'applique', fabricHex } } }) as unknown as StitchBlock['source'];
    const before = { blocks: [block('a', red), block('b', blue, [s(0, 0)], { source: applique('#111111') })], palette: [red, blue], recentColors: ['#222222'] };
    const green: PaletteEntry = { id: 'green', name: 'Grün', hex: '#3f8742' };
    const after = { ...before, blocks: [block('a', green), block('b', blue, [s(0, 0)], { source: applique('#333333') })] };
    const remembered = rememberBlockColors(before, after);
    expect(remembered.palette.map((e) => e.hex)).toEqual(['#CB3939', '#2871c5', '#3f8742']);
    expect(remembered.recentColors).toEqual(['#333333', '#3f8742', '#222222']);
    expect(rememberBlockColors(before, before)).toBe(before);
  });
});
