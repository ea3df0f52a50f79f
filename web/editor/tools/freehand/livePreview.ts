// The freehand stroke's live stitches while it is drawn (with the stitch view
// and live calculation on): an open running stroke as running stitches at the
// running default length, an open satin stroke as a zigzag across its width
// (from the width profile, else the set width; rows at least 0.15 mm apart),
// and a closed stroke as its real fill or satin stitches from the engine,
// computed again only when the path changed and, after a computation that
// took over 12 ms, at most every 180 ms.
import type { DesignObject, Path, Point } from '../../../document/model';
import type { WidthStop } from '../../../document/model/params';
import { flattenSubpaths, resamplePolyline } from '../../../engine/geometry';

export const SLOW_BAKE_MS = 12;
export const BAKE_INTERVAL_MS = 180;
const MIN_ROW_MM = 0.15;

export type StitchLines = readonly (readonly Point[])[];

/** The width at a fraction of the stroke, by the profile's stops or the set width. */
function widthAt(profile: readonly WidthStop[] | undefined, widthMm: number, f: number): number {
  if (!profile || profile.length < 2) return widthMm;
  let i = 1;
  while (i < profile.length - 1 && profile[i]!.position < f) i++;
  const a = profile[i - 1]!,
    b = profile[i]!;
  const u = b.position > a.position ? Math.min(1, Math.max(0, (f - a.position) / (b.position - a.position))) : 0;
  return a.widthMm + (b.widthMm - a.widthMm) * u;
}

/** Running stitches along an open stroke. */
export function runningPreview(path: Path, stitchLenMm: number): StitchLines {
  return flattenSubpaths(path, 0.05).map((s) => resamplePolyline(s.points, Math.max(0.3, stitchLenMm), s.closed));
}

/** A zigzag across an open stroke: rows `spacingMm` apart (at least 0.15), alternating sides. */
export function satinZigzag(path: Path, widthMm: number, spacingMm: number, profile?: readonly WidthStop[]): StitchLines {
  const step = Math.max(MIN_ROW_MM, spacingMm);
  return flattenSubpaths(path, 0.05).map((s) => {
    const centre = resamplePolyline(s.points, step, false);
    const n = centre.length;
    return centre.map((p, i) => {
      const a = centre[Math.max(0, i - 1)]!,
        b = centre[Math.min(n - 1, i + 1)]!;
      const len = Math.hypot(b.x - a.x, b.y - a.y) || 1;
      const half = widthAt(profile, widthMm, n > 1 ? i / (n - 1) : 0) / 2;
      const side = i % 2 === 0 ? 1 : -1;
      return { x: p.x - ((b.y - a.y) / len) * half * side, y: p.y + ((b.x - a.x) / len) * half * side };
    });
  });
}

/** The engine's stitches of one object, as lines between jumps and trims. */
export type Bake = (object: DesignObject) => Promise<StitchLines>;

/** Computes a closed stroke's real stitches no more often than the rule allows; `onLines` gets each result. */
export class ClosedStrokeBaker {
  private lastPath: Path | null = null;
  private lastStart = -Infinity;
  private slow = false;
  private running = false;
  private waiting: DesignObject | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly bake: Bake,
    private readonly onLines: (lines: StitchLines) => void,
    private readonly clock: () => number = () => performance.now(),
  ) {}

  update(object: DesignObject): void {
    if (object.path === this.lastPath) return;
    this.waiting = object;
    this.schedule();
  }

  private schedule(): void {
    if (this.running || this.timer || !this.waiting) return;
    const due = this.slow ? this.lastStart + BAKE_INTERVAL_MS - this.clock() : 0;
    if (due > 0) {
      this.timer = setTimeout(() => {
        this.timer = null;
        this.schedule();
      }, due);
      return;
    }
    const object = this.waiting;
    this.waiting = null;
    this.lastPath = object.path;
    this.running = true;
    this.lastStart = this.clock();
    void this.bake(object)
      .then(
        (lines) => this.onLines(lines),
        () => undefined,
      )
      .finally(() => {
        this.slow = this.clock() - this.lastStart > SLOW_BAKE_MS;
        this.running = false;
        this.schedule();
      });
  }

  stop(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    this.waiting = null;
  }
}
