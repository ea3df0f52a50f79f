// Test helper: small stitch plans for the film's tests.
import { emptyStats, type Stitch, type StitchPlan, type StopHint } from '../../../engine/plan';

/** A plan of the commands, stitch k at (k, k mod 3), with its extent. */
export function planOf(cmds: readonly Stitch['cmd'][], stopHints: StopHint[] = []): StitchPlan {
  const stitches = cmds.map((cmd, k) => ({ cmd, x: k, y: k % 3 }));
  const stats = { ...emptyStats(), stitchCount: cmds.length, minX: 0, minY: 0, maxX: Math.max(1, cmds.length - 1), maxY: 2 };
  return {
    stitches,
    stopHints,
    stats,
    threadOrder: [
      { id: 'a', hex: '#ff0000', name: 'Red' },
      { id: 'b', hex: '#0000ff', name: 'Blue' },
    ],
  };
}
