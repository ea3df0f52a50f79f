// The statistics of a stitch document as the stitch-file editor shows them:
// counts, size and density from the plan of its visible blocks, and the
// thread per colour, the plan's thread length shared out by each colour's
// sewn length.
//
//   const stats = blockStats(blocks, blocksToPlan(blocks));
import { colorIdentityKey } from '../../document/colors';
import type { BlockPlan, StitchBlock } from '../../document/stitchFiles/stitchBlocks';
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

function sewnLength(block: StitchBlock): number {
  let total = 0;
  for (let i = 1; i < block.stitches.length; i++) {
    const a = block.stitches[i - 1]!;
    const b = block.stitches[i]!;
    if (a.cmd === 'stitch' && b.cmd === 'stitch') total += Math.hypot(b.x - a.x, b.y - a.y);
  }
  return total;
}

export function blockStats(blocks: readonly StitchBlock[], plan: Pick<BlockPlan, 'stats'>): BlockStats {
  const { stats } = plan;
  const perColor = new Map<string, { hex: string; sewn: number }>();
  let sewnTotal = 0;
  for (const block of blocks) {
    if (block.hidden) continue;
    const sewn = sewnLength(block);
    sewnTotal += sewn;
    const key = colorIdentityKey(block.color);
    const entry = perColor.get(key) ?? { hex: block.color.hex, sewn: 0 };
    perColor.set(key, { ...entry, sewn: entry.sewn + sewn });
  }
  const share = (sewn: number) => (sewnTotal > 0 ? (stats.threadMm * sewn) / sewnTotal / 1000 : 0);
  return {
    stitches: stats.stitchCount,
    colorChanges: stats.colorChanges,
    widthMm: stats.maxX - stats.minX,
    heightMm: stats.maxY - stats.minY,
    density: densityOf(stats),
    threadPerColor: [...perColor.values()].map((c) => ({ hex: c.hex, meters: share(c.sewn) })),
  };
}
