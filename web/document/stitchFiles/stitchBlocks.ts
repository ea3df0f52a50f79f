// Colour blocks of the stitch-file editor: a stitch document's stitches as
// runs in one thread each, the conversions between stitch plans and blocks,
// and the block edits (all pure; each answers the same list when nothing
// changes).
//
// A block holds no "colorChange" and no "end": those exist only in the plan
// that blocksToPlan builds, between and after the visible blocks.
//
//   const blocks = planToBlocks(plan);
//   const back = blocksToPlan(mergeSameColor(blocks), settings.machineSpeedSpm);
import { engineDefaults } from '../../engine/defaults';
import { randomUuid } from '../../platform/uuid';
import { colorIdentityKey, mergePaletteColors, normalizeRecentColors, sameColor } from '../colors';
import { devFreeze } from '../model';
import type { DesignObject, PaletteEntry, Stitch, StitchCommand } from '../model';
import { unionBounds, type Bounds } from '../paths/paths';

export interface StitchBlock {
  /** A UUID, new on every reading. */
  readonly id: string;
  readonly color: PaletteEntry;
  /** The stitches before the block's offset: positions are read through placedStitches, commands and counts here. */
  readonly stitches: readonly Stitch[];
  /**
   * The moves the block has had since its stitches were last rebuilt. A
   * move changes only this, so the moved block shares its stitches with the
   * earlier one and with the undo steps that hold it.
   */
  readonly offset?: BlockOffset;
  readonly name?: string;
  /** Hidden blocks are left out of the plan. */
  readonly hidden?: true;
  /** The design object the block was computed from, so it can become an editable object again. */
  readonly source?: { readonly object: DesignObject };
}

export interface BlockOffset {
  readonly dx: number;
  readonly dy: number;
}

export interface PlanStats {
  readonly stitchCount: number;
  readonly jumpCount: number;
  readonly trimCount: number;
  readonly colorChanges: number;
  readonly stops: number;
  readonly minX: number;
  readonly minY: number;
  readonly maxX: number;
  readonly maxY: number;
  readonly threadMm: number;
  readonly estMinutes: number;
}

/** The parts of a stitch plan that blocks are made from and turned back into. */
export interface BlockPlan {
  readonly stitches: readonly Stitch[];
  readonly threadOrder: readonly PaletteEntry[];
  readonly stopHints: readonly unknown[];
  readonly stats: PlanStats;
}

const DEFAULT_BLOCK_HEXES = ['#2f6df0', '#e14b3b', '#1f9d55', '#e6a817', '#8b5cf6', '#0ea5a5', '#d1477a', '#6b7280'] as const;

/** The colour of block i when nothing else gives one: "blk-i", "Faden i+1". */
export function defaultBlockColor(i: number): PaletteEntry {
  return { id: `blk-${i}`, hex: DEFAULT_BLOCK_HEXES[i % DEFAULT_BLOCK_HEXES.length]!, name: `Faden ${i + 1}` };
}

/** The palette fields of a plan thread (plans may carry more). */
function paletteEntryOf(thread: PaletteEntry): PaletteEntry {
  const { id, name, hex, thread: identity, catalogRef } = thread;
  return { id, name, hex, ...(identity && { thread: identity }), ...(catalogRef && { catalogRef }) };
}

/**
 * Splits a plan into blocks at its colour changes, up to its first "end".
 * Block i takes the plan's thread i (or the default colour i); empty blocks
 * are dropped after their colour was counted, so colours stay aligned.
 */
export function planToBlocks(plan: Pick<BlockPlan, 'stitches' | 'threadOrder'>): StitchBlock[] {
  const blocks: StitchBlock[] = [];
  let current: Stitch[] = [];
  let colorIndex = 0;
  const close = () => {
    if (current.length > 0) {
      const thread = plan.threadOrder[colorIndex];
      blocks.push({ id: randomUuid(), color: thread ? paletteEntryOf(thread) : defaultBlockColor(colorIndex), stitches: current });
    }
    current = [];
    colorIndex++;
  };
  for (const s of plan.stitches) {
    if (s.cmd === 'end') break;
    if (s.cmd === 'colorChange') close();
    else current.push({ x: s.x, y: s.y, cmd: s.cmd });
  }
  close();
  return devFreeze(blocks);
}

const isKept = (b: StitchBlock) => !b.hidden && b.stitches.length > 0;

/** The block's stitches where they sit: its stitches moved by its offset (the very list when it has none). */
export function placedStitches(block: StitchBlock): readonly Stitch[] {
  return block.offset ? placeInto([], block) : block.stitches;
}

/** Appends the block's stitches where they sit to `out`; with an offset, one record of one shape per stitch. */
function placeInto(out: Stitch[], block: StitchBlock): Stitch[] {
  const { stitches, offset } = block;
  // By an indexed loop into a list grown once: a design of 100,000 stitches is placed on every move.
  const n = stitches.length;
  const at = out.length;
  out.length = at + n;
  if (!offset) for (let i = 0; i < n; i++) out[at + i] = stitches[i]!;
  else {
    const { dx, dy } = offset;
    for (let i = 0; i < n; i++) {
      const s = stitches[i]!;
      out[at + i] = { x: s.x + dx, y: s.y + dy, cmd: s.cmd };
    }
  }
  return out;
}

/** The block with other stitches, given where they sit: its offset is gone. */
export function withStitches(block: StitchBlock, stitches: readonly Stitch[]): StitchBlock {
  const { offset: _offset, ...rest } = block;
  return { ...rest, stitches };
}

/** The block moved by (dx, dy): the same stitches at a new offset. */
export function movedBlock(block: StitchBlock, dx: number, dy: number): StitchBlock {
  return { ...block, offset: { dx: (block.offset?.dx ?? 0) + dx, dy: (block.offset?.dy ?? 0) + dy } };
}

/** How far the block's stitches sit from where they are stored: (0, 0) for a block never moved as a whole. */
export const blockOffset = (block: StitchBlock): BlockOffset => block.offset ?? { dx: 0, dy: 0 };

/** Whether `block` and `earlier` draw the same picture at different offsets: the same stitches, colour and visibility. */
export function isMoveOf(block: StitchBlock, earlier: StitchBlock): boolean {
  const [a, b] = [blockOffset(block), blockOffset(earlier)];
  return block.stitches === earlier.stitches && block.color === earlier.color && !block.hidden === !earlier.hidden && (a.dx !== b.dx || a.dy !== b.dy);
}

/**
 * The plan of the visible blocks: a colour change at the last position
 * before every later block, a jump to its first stitch unless it starts
 * with one, and an "end" at the last position; its statistics are
 * blocksStats.
 */
export function blocksToPlan(blocks: readonly StitchBlock[], machineSpeedSpm = engineDefaults.machineSpeedSpm): BlockPlan {
  const kept = blocks.filter(isKept);
  const stitches: Stitch[] = [];
  for (const block of kept) {
    const last = stitches[stitches.length - 1];
    if (last) {
      const first = placedFirst(block);
      stitches.push({ x: last.x, y: last.y, cmd: 'colorChange' });
      if (first.cmd !== 'jump') stitches.push({ x: first.x, y: first.y, cmd: 'jump' });
    }
    placeInto(stitches, block);
  }
  const last = stitches[stitches.length - 1];
  if (last) stitches.push({ x: last.x, y: last.y, cmd: 'end' });
  return devFreeze({ stitches, threadOrder: kept.map((b) => b.color), stopHints: [], stats: keptStats(kept, machineSpeedSpm) });
}

function placedFirst(block: StitchBlock): Stitch {
  const first = block.stitches[0]!;
  const { dx, dy } = blockOffset(block);
  return { x: first.x + dx, y: first.y + dy, cmd: first.cmd };
}

/** A list's counts of each command, the box of its needle stitches and their sewn length, all independent of an offset. */
interface StitchSums {
  readonly counts: Readonly<Partial<Record<StitchCommand, number>>>;
  readonly box: Bounds | null;
  readonly sewnMm: number;
}

// Kept per list: a moved block shares its stitches, so its sums too.
const sumsOf = new WeakMap<readonly Stitch[], StitchSums>();

function stitchSums(stitches: readonly Stitch[]): StitchSums {
  let sums = sumsOf.get(stitches);
  if (!sums) sumsOf.set(stitches, (sums = sumUp(stitches)));
  return sums;
}

function sumUp(stitches: readonly Stitch[]): StitchSums {
  const counts: Partial<Record<StitchCommand, number>> = {};
  let box: Bounds | null = null;
  let sewnMm = 0;
  let previous: Stitch | undefined;
  for (const s of stitches) {
    counts[s.cmd] = (counts[s.cmd] ?? 0) + 1;
    if (s.cmd === 'stitch') {
      box = box
        ? { minX: Math.min(box.minX, s.x), minY: Math.min(box.minY, s.y), maxX: Math.max(box.maxX, s.x), maxY: Math.max(box.maxY, s.y) }
        : { minX: s.x, minY: s.y, maxX: s.x, maxY: s.y };
      if (previous?.cmd === 'stitch') sewnMm += Math.sqrt((s.x - previous.x) ** 2 + (s.y - previous.y) ** 2);
    }
    previous = s;
  }
  return { counts, box, sewnMm };
}

/**
 * The box of the block's needle stitches where they sit, or null. Adding
 * the offset keeps the order of numbers, so this is the box of its placed
 * stitches to the last digit.
 */
export function blockBox(block: StitchBlock): Bounds | null {
  const { box } = stitchSums(block.stitches);
  if (!box || !block.offset) return box;
  const { dx, dy } = block.offset;
  return { minX: box.minX + dx, minY: box.minY + dy, maxX: box.maxX + dx, maxY: box.maxY + dy };
}

/** The thread laid by the block's needle stitches (mm), a stitch after a stitch. */
export const blockSewnMm = (block: StitchBlock): number => stitchSums(block.stitches).sewnMm;

const union = (a: Bounds | null, b: Bounds | null): Bounds | null => (a && b ? unionBounds(a, b) : (a ?? b));

/** The statistics of the plan of the blocks, from their sums: a move measures nothing. */
export const blocksStats = (blocks: readonly StitchBlock[], machineSpeedSpm = engineDefaults.machineSpeedSpm): PlanStats =>
  keptStats(blocks.filter(isKept), machineSpeedSpm);

/** The statistics of the plan of the kept blocks: their sums, with the colour changes and the jumps the plan puts between them. */
function keptStats(kept: readonly StitchBlock[], machineSpeedSpm: number): PlanStats {
  const counts: Partial<Record<StitchCommand, number>> = {};
  let box: Bounds | null = null;
  let sewnMm = 0;
  kept.forEach((block, i) => {
    const sums = stitchSums(block.stitches);
    for (const [cmd, n] of Object.entries(sums.counts) as [StitchCommand, number][]) counts[cmd] = (counts[cmd] ?? 0) + n;
    if (i > 0) {
      counts.colorChange = (counts.colorChange ?? 0) + 1;
      if (block.stitches[0]!.cmd !== 'jump') counts.jump = (counts.jump ?? 0) + 1;
    }
    box = union(box, blockBox(block));
    sewnMm += sums.sewnMm;
  });
  return statsOf({ counts, box, sewnMm }, machineSpeedSpm);
}

// Moves of blocks with offsets of their own may differ in the last digits.
const SAME_MOVE_MM = 1e-9;

/**
 * The move that takes the blocks `before` to `blocks` when it moves every
 * visible block by one offset (a move of the whole design, or its undo),
 * else null: the plan of `before` moved by it is the plan of `blocks`, so a
 * picture of it can be moved instead of drawn anew.
 */
export function blocksMove(before: readonly StitchBlock[], blocks: readonly StitchBlock[]): BlockOffset | null {
  if (blocks.length !== before.length) return null;
  let move: BlockOffset | null = null;
  for (let i = 0; i < blocks.length; i++) {
    const block = blocks[i]!;
    const earlier = before[i]!;
    if (block === earlier) {
      if (isKept(block)) return null;
      continue;
    }
    if (!isMoveOf(block, earlier)) return null;
    if (!isKept(block)) continue;
    const [now, then] = [blockOffset(block), blockOffset(earlier)];
    const step = { dx: now.dx - then.dx, dy: now.dy - then.dy };
    if (move && (Math.abs(move.dx - step.dx) > SAME_MOVE_MM || Math.abs(move.dy - step.dy) > SAME_MOVE_MM)) return null;
    move ??= step;
  }
  return move;
}

// A thread runs longer than the needle path: it goes down and up the fabric
// (1.25) and the machine's tension takes a little more (1.15).
const threadLength = (pathMm: number) => pathMm * 1.25 * 1.15;

/** Counts, the box of the needle stitches, thread length and sewing time of a stitch list. */
export const stitchStats = (stitches: readonly Stitch[], machineSpeedSpm = engineDefaults.machineSpeedSpm): PlanStats =>
  statsOf(sumUp(stitches), machineSpeedSpm);

function statsOf({ counts, box, sewnMm }: StitchSums, machineSpeedSpm: number): PlanStats {
  const stitchCount = counts.stitch ?? 0;
  const none = stitchCount === 0 || !box;
  return {
    stitchCount,
    jumpCount: counts.jump ?? 0,
    trimCount: counts.trim ?? 0,
    colorChanges: counts.colorChange ?? 0,
    stops: counts.stop ?? 0,
    minX: none ? 0 : box.minX,
    minY: none ? 0 : box.minY,
    maxX: none ? 0 : box.maxX,
    maxY: none ? 0 : box.maxY,
    threadMm: none ? 0 : threadLength(sewnMm),
    estMinutes: none ? 0 : stitchCount / machineSpeedSpm,
  };
}

// Where each visible block lands in the plan blocksToPlan builds.
interface BlockPlacement {
  readonly blockIndex: number;
  /** Plan index of the inserted jump, or -1 when there is none. */
  readonly jumpAt: number;
  /** Plan index of the block's first stitch. */
  readonly start: number;
}

function placements(blocks: readonly StitchBlock[]): { list: BlockPlacement[]; beforeEnd: number } {
  const list: BlockPlacement[] = [];
  let next = 0;
  blocks.forEach((block, blockIndex) => {
    if (!isKept(block)) return;
    let jumpAt = -1;
    if (list.length > 0) {
      next++; // the colour change
      if (block.stitches[0]!.cmd !== 'jump') jumpAt = next++;
    }
    list.push({ blockIndex, jumpAt, start: next });
    next += block.stitches.length;
  });
  return { list, beforeEnd: next };
}

/** The block and offset of plan index k; nothing for an inserted colour change, the final end and beyond. */
export function blockPositionOfStitch(blocks: readonly StitchBlock[], k: number): { blockIndex: number; offset: number } | undefined {
  for (const p of placements(blocks).list) {
    if (k === p.jumpAt) return { blockIndex: p.blockIndex, offset: 0 };
    const offset = k - p.start;
    if (offset >= 0 && offset < blocks[p.blockIndex]!.stitches.length) return { blockIndex: p.blockIndex, offset };
  }
  return undefined;
}

/**
 * The plan index of a block position, the offset clamped to the block. A
 * hidden or empty block, or an index past the last block, gives the number
 * of plan entries before the final end.
 */
export function stitchIndexOfBlockPosition(blocks: readonly StitchBlock[], blockIndex: number, offset: number): number {
  const { list, beforeEnd } = placements(blocks);
  const p = list.find((q) => q.blockIndex === blockIndex);
  if (!p) return beforeEnd;
  return p.start + Math.min(Math.max(offset, 0), blocks[blockIndex]!.stitches.length);
}

// Block edits ---------------------------------------------------------------

const withoutSource = ({ source: _source, ...block }: StitchBlock): StitchBlock => block;
/** A new visible, unnamed block of part of a block's stitches, where they sat in it. */
const newPiece = (block: StitchBlock, stitches: readonly Stitch[]): StitchBlock => ({
  id: randomUuid(),
  color: block.color,
  stitches,
  ...(block.offset && { offset: block.offset }),
});
const inList = (blocks: readonly unknown[], index: number) => Number.isInteger(index) && index >= 0 && index < blocks.length;

/** The list with `from` moved to `to` (clamped into the list). */
export function moveBlock(blocks: readonly StitchBlock[], from: number, to: number): readonly StitchBlock[] {
  if (!inList(blocks, from)) return blocks;
  const target = Math.min(Math.max(Math.trunc(to), 0), blocks.length - 1);
  if (target === from) return blocks;
  const out = [...blocks];
  const [moved] = out.splice(from, 1);
  out.splice(target, 0, moved!);
  return devFreeze(out);
}

/**
 * Moves the blocks whose ids are in `ids`, in their order, before the block
 * that stood at `position`. Nothing moves when none or all are selected.
 */
export function reorderBlocks(blocks: readonly StitchBlock[], ids: ReadonlySet<string>, position: number): readonly StitchBlock[] {
  const selected = blocks.filter((b) => ids.has(b.id));
  if (selected.length === 0 || selected.length === blocks.length) return blocks;
  const rest = blocks.filter((b) => !ids.has(b.id));
  const selectedBefore = blocks.slice(0, Math.max(0, position)).filter((b) => ids.has(b.id)).length;
  const at = Math.min(Math.max(position - selectedBefore, 0), rest.length);
  const out = [...rest.slice(0, at), ...selected, ...rest.slice(at)];
  return out.every((b, i) => b === blocks[i]) ? blocks : devFreeze(out);
}

/** a, then (when a is not empty) a trim at a's last point and a jump to b unless b starts with one, then b. */
export function joinStitches(a: readonly Stitch[], b: readonly Stitch[]): Stitch[] {
  const last = a[a.length - 1];
  const first = b[0];
  if (!last) return [...b];
  const joint: Stitch[] = [{ x: last.x, y: last.y, cmd: 'trim' }];
  if (first && first.cmd !== 'jump') joint.push({ x: first.x, y: first.y, cmd: 'jump' });
  return [...a, ...joint, ...b];
}

/** Joins a block onto the block before it, which keeps its id, colour, name and visibility and loses its source. */
export function mergeWithPrevious(blocks: readonly StitchBlock[], index: number): readonly StitchBlock[] {
  if (!inList(blocks, index) || index === 0) return blocks;
  const previous = blocks[index - 1]!;
  const merged = withStitches(withoutSource(previous), joinStitches(placedStitches(previous), placedStitches(blocks[index]!)));
  return devFreeze([...blocks.slice(0, index - 1), merged, ...blocks.slice(index + 1)]);
}

const joinable = (a: StitchBlock, b: StitchBlock) => !a.hidden && !b.hidden && sameColor(a.color, b.color);

/** Merges every run of adjacent visible blocks of the same colour. */
export function mergeSameColor(blocks: readonly StitchBlock[]): readonly StitchBlock[] {
  if (countMergeable(blocks) === 0) return blocks;
  const out: StitchBlock[] = [];
  for (const block of blocks) {
    const last = out[out.length - 1];
    if (last && joinable(last, block)) out[out.length - 1] = withStitches(withoutSource(last), joinStitches(placedStitches(last), placedStitches(block)));
    else out.push(block);
  }
  return devFreeze(out);
}

/** The number of adjacent visible pairs of the same colour. */
export function countMergeable(blocks: readonly StitchBlock[]): number {
  let n = 0;
  for (let i = 1; i < blocks.length; i++) if (joinable(blocks[i - 1]!, blocks[i]!)) n++;
  return n;
}

export function deleteBlock(blocks: readonly StitchBlock[], index: number): readonly StitchBlock[] {
  return inList(blocks, index) ? devFreeze(blocks.filter((_, i) => i !== index)) : blocks;
}

/** Splits a block before stitch `at`; the rest becomes a new visible, unnamed block of the same colour. */
export function splitBlock(blocks: readonly StitchBlock[], index: number, at: number): readonly StitchBlock[] {
  if (!inList(blocks, index)) return blocks;
  const block = blocks[index]!;
  if (!(at > 0 && at < block.stitches.length)) return blocks;
  const first = { ...withoutSource(block), stitches: block.stitches.slice(0, at) };
  const second = newPiece(block, block.stitches.slice(at));
  return devFreeze([...blocks.slice(0, index), first, second, ...blocks.slice(index + 1)]);
}

export function setBlockColor(blocks: readonly StitchBlock[], index: number, color: PaletteEntry): readonly StitchBlock[] {
  if (!inList(blocks, index) || blocks[index]!.color === color) return blocks;
  return devFreeze(blocks.map((b, i) => (i === index ? { ...b, color } : b)));
}

/** Indices i ≥ 1 where a run of jumps starts: stitch i jumps and stitch i − 1 does not. */
export function jumpRunStarts(stitches: readonly Stitch[]): number[] {
  const starts: number[] = [];
  for (let i = 1; i < stitches.length; i++) if (stitches[i]!.cmd === 'jump' && stitches[i - 1]!.cmd !== 'jump') starts.push(i);
  return starts;
}

/**
 * Cuts a block before every run of jumps; pieces without a needle stitch
 * are dropped. The first piece keeps the block (without its source), the
 * others become new blocks of the same colour.
 */
export function splitBlockAtJumps(blocks: readonly StitchBlock[], index: number): readonly StitchBlock[] {
  if (!inList(blocks, index)) return blocks;
  const block = blocks[index]!;
  const cuts = [0, ...jumpRunStarts(block.stitches), block.stitches.length];
  const pieces = cuts
    .slice(1)
    .map((end, i) => block.stitches.slice(cuts[i], end))
    .filter((piece) => piece.some((s) => s.cmd === 'stitch'));
  if (pieces.length < 2) return blocks;
  const parts: StitchBlock[] = pieces.map((stitches, i) => (i === 0 ? { ...withoutSource(block), stitches } : newPiece(block, stitches)));
  return devFreeze([...blocks.slice(0, index), ...parts, ...blocks.slice(index + 1)]);
}

/** The number of trims directly before a jump at i (0 when stitch i is no jump or i < 1). */
export function trimsBeforeJump(stitches: readonly Stitch[], i: number): number {
  if (i < 1 || stitches[i]?.cmd !== 'jump') return 0;
  let n = 0;
  while (i - 1 - n >= 0 && stitches[i - 1 - n]!.cmd === 'trim') n++;
  return n;
}

/** Removes the trims before the jump at i, or puts one there (at the position of stitch i − 1) when there is none. */
export function toggleTrimBeforeJump(stitches: readonly Stitch[], i: number): readonly Stitch[] {
  if (i < 1 || stitches[i]?.cmd !== 'jump') return stitches;
  const n = trimsBeforeJump(stitches, i);
  const before = stitches[i - 1]!;
  const middle: Stitch[] = n > 0 ? [] : [{ x: before.x, y: before.y, cmd: 'trim' }];
  return devFreeze([...stitches.slice(0, i - n), ...middle, ...stitches.slice(i)]);
}

export const countNeedleStitches = (block: StitchBlock): number => stitchSums(block.stitches).counts.stitch ?? 0;

/** Stable sort by the lower-cased hex of the block colour. */
export function sortBlocksByColor(blocks: readonly StitchBlock[]): readonly StitchBlock[] {
  const hex = (b: StitchBlock) => b.color.hex.toLowerCase();
  const out = [...blocks].sort((a, b) => (hex(a) < hex(b) ? -1 : hex(a) > hex(b) ? 1 : 0));
  return out.every((b, i) => b === blocks[i]) ? blocks : devFreeze(out);
}

/** One entry per distinct block colour in block order, each a copy whose id is its identity key. */
export function paletteFromBlocks(blocks: readonly StitchBlock[]): PaletteEntry[] {
  const seen = new Map<string, PaletteEntry>();
  for (const { color } of blocks) {
    const key = colorIdentityKey(color);
    if (!seen.has(key)) seen.set(key, { ...color, id: key });
  }
  return [...seen.values()];
}

interface BlockDocument {
  readonly blocks: readonly StitchBlock[];
  readonly palette: readonly PaletteEntry[];
  readonly recentColors?: readonly string[];
}

const fabricOf = (block: StitchBlock | undefined) => {
  const params = block?.source?.object.params;
  return params?.mode === 'applique' ? params.fabricHex : undefined;
};

/**
 * After an edit of a stitch document: the block colours merged into its
 * palette, and the colours the edit introduced (new palette colours, changed
 * block colours, changed appliqué fabrics) put in front of its recent colours.
 */
export function rememberBlockColors<D extends BlockDocument>(before: D, after: D): D {
  const palette = mergePaletteColors(after.palette, paletteFromBlocks(after.blocks));
  const found = palette.filter((e) => !before.palette.some((old) => sameColor(old, e))).map((e) => e.hex);
  const old = new Map(before.blocks.map((b) => [b.id, b]));
  for (const block of after.blocks) {
    const previous = old.get(block.id);
    if (previous && previous.color.hex.toLowerCase() !== block.color.hex.toLowerCase()) found.unshift(block.color.hex);
  }
  for (const block of after.blocks) {
    const fabric = fabricOf(block);
    if (fabric !== undefined && fabric !== fabricOf(old.get(block.id))) found.unshift(fabric);
  }
  if (found.length === 0) return palette === after.palette ? after : devFreeze({ ...after, palette });
  const recentColors = normalizeRecentColors([...found, ...(after.recentColors ?? [])]);
  return devFreeze({ ...after, palette, ...(recentColors.length > 0 && { recentColors }) });
}
