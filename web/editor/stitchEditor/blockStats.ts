// The statistics of a stitch document as the stitch-file editor shows them:
// counts, size and density from the plan of its visible blocks, and the
// thread per colour, the plan's thread length shared out by each colour's
// sewn length; the same list for a compiled plan, as the preview shows it.
//
//   const stats = blockStats(blocks, blocksToPlan(blocks));
//   planThreadPerColor(plan);              // [{hex: '#cb3939', meters: 5.2}, …]
import { colorIdentityKey } from '../../document/colors';
import { blockSewnMm, type BlockPlan, type StitchBlock } from '../../document/stitchFiles/stitchBlocks';
import type { StitchPlan } from '../../engine/plan';
import { densityOf, type Density } from '../stitchview/stitchClasses';

export interface BlockStats {
  readonly stitches: number;
  readonly colorChanges: number;
  readonly widthMm: number;
  readonly heightMm: number;
  /** None without area, stitches or thread. */
  readonly density: Density | null;
  readonly threadPerColor: readonly { readonly hex: string; readonly meters: number }[];
}

type Needle = { x: number; y: number; cmd: string };
/** The thread laid from a to b: the length of a stitch that follows a stitch, else none. */
const sewnStep = (a: Needle | undefined, b: Needle) => (a?.cmd === 'stitch' && b.cmd === 'stitch' ? Math.hypot(b.x - a.x, b.y - a.y) : 0);

export function blockStats(blocks: readonly StitchBlock[], plan: Pick<BlockPlan, 'stats'>): BlockStats {
  const { stats } = plan;
  const perColor = new Map<string, { hex: string; sewn: number }>();
  for (const block of blocks) {
    if (block.hidden) continue;
    const sewn = blockSewnMm(block);
    const key = colorIdentityKey(block.color);
    const entry = perColor.get(key) ?? { hex: block.color.hex, sewn: 0 };
    perColor.set(key, { ...entry, sewn: entry.sewn + sewn });
  }
  return {
    stitches: stats.stitchCount,
    colorChanges: stats.colorChanges,
    widthMm: stats.maxX - stats.minX,
    heightMm: stats.maxY - stats.minY,
    density: densityOf(stats),
    threadPerColor: threadShares([...perColor.values()], stats.threadMm),
  };
}

/** The plan's thread length (mm) shared out in metres by each colour's sewn length. */
export function threadShares(colors: readonly { hex: string; sewn: number }[], threadMm: number): { hex: string; meters: number }[] {
  const total = colors.reduce((sum, c) => sum + c.sewn, 0);
  return colors.map((c) => ({ hex: c.hex, meters: total > 0 ? (threadMm * c.sewn) / total / 1000 : 0 }));
}

/** The thread per colour of a compiled plan: its stitch runs measured per thread, threads of one colour together. */
export function planThreadPerColor(plan: Pick<StitchPlan, 'stitches' | 'threadOrder' | 'stats'>): { hex: string; meters: number }[] {
  const perColor = new Map<string, { hex: string; sewn: number }>();
  let thread = 0;
  for (let i = 0; i < plan.stitches.length; i++) {
    const b = plan.stitches[i]!;
    if (b.cmd === 'colorChange') thread += 1;
    const step = sewnStep(plan.stitches[i - 1], b);
    if (step === 0) continue;
    const hex = (plan.threadOrder[thread]?.hex ?? '#808080').toLowerCase();
    perColor.set(hex, { hex, sewn: (perColor.get(hex)?.sewn ?? 0) + step });
  }
  return threadShares([...perColor.values()], plan.stats.threadMm);
}
