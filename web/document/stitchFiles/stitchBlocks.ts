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

export interface StitchBlock {
  /** A UUID, new on every reading. */
  readonly id: string;
  readonly color: PaletteEntry;
  readonly stitches: readonly Stitch[];
  readonly name?: string;
  /** Hidden blocks are left out of the plan. */
  readonly hidden?: true;
  /** The design object the block was computed from, so it can become an editable object again. */
  readonly source?: { readonly object: DesignObject };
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

/**
 * The plan of the visible blocks: a colour change at the last position
 * before every later block, a jump to its first stitch unless it starts
 * with one, and an "end" at the last position.
 */
export function blocksToPlan(blocks: readonly StitchBlock[], machineSpeedSpm = engineDefaults.machineSpeedSpm): BlockPlan {
  const { stitches, threadOrder } = planStitches(blocks);
  return devFreeze({ stitches, threadOrder, stopHints: [], stats: stitchStats(stitches, machineSpeedSpm) });
}

function planStitches(blocks: readonly StitchBlock[]): { stitches: Stitch[]; threadOrder: PaletteEntry[] } {
  const stitches: Stitch[] = [];
  const threadOrder: PaletteEntry[] = [];
  for (const block of blocks) {
    if (!isKept(block)) continue;
    const first = block.stitches[0]!;
    const last = stitches[stitches.length - 1];
    if (last) {
      stitches.push({ x: last.x, y: last.y, cmd: 'colorChange' });
      if (first.cmd !== 'jump') stitches.push({ x: first.x, y: first.y, cmd: 'jump' });
    }
    // By a loop: a block may hold more stitches than a spread call takes.
    for (const s of block.stitches) stitches.push(s);
    threadOrder.push(block.color);
  }
  const last = stitches[stitches.length - 1];
  if (last) stitches.push({ x: last.x, y: last.y, cmd: 'end' });
  return { stitches, threadOrder };
}

// Blocks made by movedBlock, each with the block it was moved from and the offset.
const moves = new WeakMap<StitchBlock, { readonly from: StitchBlock; readonly dx: number; readonly dy: number }>();

/** The block with its stitches replaced by the same stitches moved by (dx, dy); remembered as that move for translatedPlan. */
export function movedBlock(block: StitchBlock, moved: Partial<StitchBlock> & { readonly stitches: readonly Stitch[] }, dx: number, dy: number): StitchBlock {
  const next: StitchBlock = { ...block, ...moved };
  moves.set(next, { from: block, dx, dy });
  return next;
}

/** Whether `block` is `earlier` moved by movedBlock: the same stitches, shifted, and nothing else changed. */
export const isMoveOf = (block: StitchBlock, earlier: StitchBlock): boolean => moves.get(block)?.from === earlier;

/**
 * The plan of `blocks` when they are the blocks a plan was built from with
 * every visible block moved by one offset (by movedBlock), or moved back by
 * it (an undo of that move), else null. The stitches are the blocks' own as
 * blocksToPlan lays them out. After a move the statistics are the earlier
 * plan's with the bounds moved, as a move changes no count and no length
 * (blocksToPlan would measure the same lengths again, up to rounding in the
 * last digits); moved back, they are measured again, as the bounds moved
 * back need not round to the earlier ones.
 */
export function translatedPlan(
  before: { readonly blocks: readonly StitchBlock[]; readonly plan: BlockPlan },
  blocks: readonly StitchBlock[],
  machineSpeedSpm = engineDefaults.machineSpeedSpm,
): { plan: BlockPlan; dx: number; dy: number } | null {
  if (blocks.length !== before.blocks.length) return null;
  let offset: { dx: number; dy: number; back: boolean } | null = null;
  for (let i = 0; i < blocks.length; i++) {
    const block = blocks[i]!;
    const earlier = before.blocks[i]!;
    if (block === earlier) {
      if (isKept(block)) return null;
      continue;
    }
    const ahead = moves.get(block);
    const behind = moves.get(earlier);
    const step =
      ahead?.from === earlier ? { dx: ahead.dx, dy: ahead.dy, back: false } : behind?.from === block ? { dx: -behind.dx, dy: -behind.dy, back: true } : null;
    if (!step || !block.hidden !== !earlier.hidden) return null;
    if (!isKept(block)) continue;
    if (offset && (offset.dx !== step.dx || offset.dy !== step.dy || offset.back !== step.back)) return null;
    offset = step;
  }
  if (!offset) return null;
  const { dx, dy } = offset;
  const { stitches, threadOrder } = planStitches(blocks);
  const stats = before.plan.stats;
  const moved = offset.back
    ? stitchStats(stitches, machineSpeedSpm)
    : stats.stitchCount === 0
      ? stats
      : { ...stats, minX: stats.minX + dx, maxX: stats.maxX + dx, minY: stats.minY + dy, maxY: stats.maxY + dy };
  return { plan: devFreeze({ stitches, threadOrder, stopHints: [], stats: moved }), dx, dy };
}

// A thread runs longer than the needle path: it goes down and up the fabric
// (1.25) and the machine's tension takes a little more (1.15).
const threadLength = (pathMm: number) => pathMm * 1.25 * 1.15;

/** Counts, the box of the needle stitches, thread length and sewing time of a stitch list. */
export function stitchStats(stitches: readonly Stitch[], machineSpeedSpm = engineDefaults.machineSpeedSpm): PlanStats {
  const counts: Partial<Record<StitchCommand, number>> = {};
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  let path = 0;
  let previous: Stitch | undefined;
  for (const s of stitches) {
    counts[s.cmd] = (counts[s.cmd] ?? 0) + 1;
    if (s.cmd === 'stitch') {
      minX = Math.min(minX, s.x);
      minY = Math.min(minY, s.y);
      maxX = Math.max(maxX, s.x);
      maxY = Math.max(maxY, s.y);
      if (previous?.cmd === 'stitch') path += Math.sqrt((s.x - previous.x) ** 2 + (s.y - previous.y) ** 2);
    }
    previous = s;
  }
  const stitchCount = counts.stitch ?? 0;
  const none = stitchCount === 0;
  return {
    stitchCount,
    jumpCount: counts.jump ?? 0,
    trimCount: counts.trim ?? 0,
    colorChanges: counts.colorChange ?? 0,
    stops: counts.stop ?? 0,
    minX: none ? 0 : minX,
    minY: none ? 0 : minY,
    maxX: none ? 0 : maxX,
    maxY: none ? 0 : maxY,
    threadMm: none ? 0 : threadLength(path),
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
  const merged = { ...withoutSource(previous), stitches: joinStitches(previous.stitches, blocks[index]!.stitches) };
  return devFreeze([...blocks.slice(0, index - 1), merged, ...blocks.slice(index + 1)]);
}

const joinable = (a: StitchBlock, b: StitchBlock) => !a.hidden && !b.hidden && sameColor(a.color, b.color);

/** Merges every run of adjacent visible blocks of the same colour. */
export function mergeSameColor(blocks: readonly StitchBlock[]): readonly StitchBlock[] {
  if (countMergeable(blocks) === 0) return blocks;
  const out: StitchBlock[] = [];
  for (const block of blocks) {
    const last = out[out.length - 1];
    if (last && joinable(last, block)) out[out.length - 1] = { ...withoutSource(last), stitches: joinStitches(last.stitches, block.stitches) };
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
  const second: StitchBlock = { id: randomUuid(), color: block.color, stitches: block.stitches.slice(at) };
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
  const parts: StitchBlock[] = pieces.map((stitches, i) =>
    i === 0 ? { ...withoutSource(block), stitches } : { id: randomUuid(), color: block.color, stitches },
  );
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

export function countNeedleStitches(block: StitchBlock): number {
  let n = 0;
  for (const s of block.stitches) if (s.cmd === 'stitch') n++;
  return n;
}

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
