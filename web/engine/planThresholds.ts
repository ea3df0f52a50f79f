// Which designs are small enough to compile on the page's main thread: a
// cheap stitch estimate from per-path metrics and a fixed set of limits.
// Everything larger, and every quilt, in-the-hoop or redwork object, goes to
// the stitch worker. The tab bar uses the same limits to decide whether
// switching to a tab needs a wait indicator.
//
//   if (!needsWorker(project.objects)) plan = compileProject(engine, project, options, snap);
//
// The estimate reads only metrics cached per path record; it never flattens
// curves.
import type { DesignObject, Path, Point } from '../document/model';

export interface PathMetrics {
  /** Extent of the box around every anchor point and every handle present. */
  readonly width: number;
  readonly height: number;
  /** Length of the control polygon. */
  readonly length: number;
  readonly anchors: number;
  /** Whether any sub-path is closed. */
  readonly closed: boolean;
}

export interface StitchEstimate {
  readonly stitches: number;
  readonly rasterCells: number;
}

/** Limits of the main thread's compiles. */
export const LIMITS = {
  stitches: 8000,
  rasterCells: 100_000,
  visibleObjects: 12,
  anchors: 600,
  areaAnchors: 80,
} as const;

const metricsOf = new WeakMap<Path, PathMetrics>();
const dist = (a: Point, b: Point) => Math.sqrt((a.x - b.x) ** 2 + (a.y - b.y) ** 2);

/** The path's metrics, computed once per path record. */
export function pathMetrics(path: Path): PathMetrics {
  const known = metricsOf.get(path);
  if (known) return known;
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  const grow = (p: Point | null) => {
    if (!p) return;
    minX = Math.min(minX, p.x);
    minY = Math.min(minY, p.y);
    maxX = Math.max(maxX, p.x);
    maxY = Math.max(maxY, p.y);
  };
  let length = 0;
  let anchors = 0;
  let closed = false;
  for (const sub of path.subpaths) {
    const list = sub.anchors;
    anchors += list.length;
    closed ||= sub.closed;
    list.forEach((a, i) => {
      grow(a.p);
      grow(a.hIn);
      grow(a.hOut);
      const next = i + 1 < list.length ? list[i + 1] : sub.closed ? list[0] : undefined;
      if (!next) return;
      const corners = [a.p, a.hOut, next.hIn, next.p].filter((p): p is Point => p !== null);
      for (let k = 1; k < corners.length; k++) length += dist(corners[k - 1]!, corners[k]!);
    });
  }
  const empty = minX > maxX;
  const m = { width: empty ? 0 : maxX - minX, height: empty ? 0 : maxY - minY, length, anchors, closed };
  metricsOf.set(path, m);
  return m;
}

const counted = (o: DesignObject, includeHidden: boolean) => (o.visible || includeHidden) && o.params.mode !== 'none';
const num = (v: unknown) => v as number;

/** One object's estimated stitches and raster factor (none when it rasterises nothing). */
function objectEstimate(o: DesignObject): { stitches: number; raster?: number } {
  const { width: w, height: h, length: L, anchors, closed } = pathMetrics(o.path);
  const p = o.params as unknown as Record<string, unknown>;
  switch (o.params.mode) {
    case 'quilt':
      return { stitches: (((8 * w * h) / Math.max(1, num(p.sizeMm)) + L) / Math.max(0.1, num(p.stitchLenMm))) * (p.style === 'bean' ? 4 : 2) };
    case 'fill': {
      const spacing = Math.max(0.01, num(p.spacingMm));
      const u = p.pattern === 'crosshatch' ? 2 : 1;
      const v = p.underlay === 'none' ? 1 : 2;
      const stitches = u * v * ((w * h) / (spacing * Math.max(0.1, num(p.maxStitchLenMm))) + (2 * Math.sqrt(w * w + h * h)) / spacing);
      return { stitches, ...((p.underlay !== 'none' || p.coverThin === true) && { raster: 4 }) };
    }
    case 'satin':
      return {
        stitches: (L / Math.max(0.05, num(p.spacingMm))) * (p.underlay === 'none' ? 1 : 2),
        ...(closed && p.style !== 'contour' && { raster: 8 }),
      };
    case 'running':
      return {
        stitches: (L / Math.max(0.05, num(p.stitchLenMm))) * (p.route === 'redwork' ? 2 : p.bean ? 3 : 1),
        ...(p.route === 'centerline' && closed && { raster: 8 }),
      };
    case 'applique':
      return { stitches: L / 0.12 + 2 * L };
    default:
      return { stitches: anchors + L / 0.5 };
  }
}

/** The estimated stitches and raster cells of the counted objects (visible ones, or all with includeHidden). */
export function estimateStitches(objects: readonly DesignObject[], includeHidden = false): StitchEstimate {
  let stitches = 0;
  let rasterCells = 0;
  for (const o of objects) {
    if (!counted(o, includeHidden)) continue;
    const e = objectEstimate(o);
    stitches += e.stitches;
    if (e.raster !== undefined) {
      const { width: w, height: h } = pathMetrics(o.path);
      const c = Math.min(e.raster, 2043 / Math.max(w, h, 0.000001));
      rasterCells += (Math.ceil(w * c) + 5) * (Math.ceil(h * c) + 5);
    }
    if (!Number.isFinite(stitches + rasterCells)) return { stitches: Infinity, rasterCells: Infinity };
  }
  return { stitches, rasterCells };
}

const isSpecial = (o: DesignObject) => o.params.mode === 'quilt' || o.params.mode === 'ith' || (o.params.mode === 'running' && o.params.route === 'redwork');

/** Any quilt, in-the-hoop or redwork object, or an estimate at the stitch or raster limit. */
export function isSpecialOrLarge(objects: readonly DesignObject[], includeHidden = false): boolean {
  if (objects.some((o) => counted(o, includeHidden) && isSpecial(o))) return true;
  const e = estimateStitches(objects, includeHidden);
  return e.stitches >= LIMITS.stitches || e.rasterCells >= LIMITS.rasterCells;
}

/** Special or large, or 12 visible stitching objects, or 600 anchors among them. */
export function isHeavyDesign(objects: readonly DesignObject[]): boolean {
  if (isSpecialOrLarge(objects)) return true;
  let count = 0;
  let anchors = 0;
  for (const o of objects) {
    if (!counted(o, false)) continue;
    count += 1;
    anchors += pathMetrics(o.path).anchors;
    if (count >= LIMITS.visibleObjects || anchors >= LIMITS.anchors) return true;
  }
  return false;
}

const AREA_MODES: ReadonlySet<string> = new Set(['fill', 'satin', 'applique']);

/** Whether the design must compile in the stitch worker rather than on the main thread. */
export function needsWorker(objects: readonly DesignObject[], includeHidden = false): boolean {
  if (isHeavyDesign(objects) || isSpecialOrLarge(objects, includeHidden)) return true;
  let anchors = 0;
  for (const o of objects) {
    if (!counted(o, includeHidden) || !AREA_MODES.has(o.params.mode)) continue;
    anchors += pathMetrics(o.path).anchors;
    if (anchors >= LIMITS.areaAnchors) return true;
  }
  return false;
}

export const isHeavyStitchCount = (count: number) => count >= LIMITS.stitches;
