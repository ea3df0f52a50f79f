// How each visible object is drawn on the stage as vector shapes: with the
// stitch view on (and a mode other than "none") only its outline, in the
// accent colour when selected; otherwise by stitch mode. Widths are in
// millimetres at the current zoom: the thin line w = max(0.3, 1.2 / scale).
// An appliqué's cover line leaves out its cover gaps; an open satin gets its
// end caps by its cap rule ("auto" caps both ends here: the free-end test
// needs the engine's whole-design index), and a selected fill shows its rows.
import type { Anchor, DesignObject, PaletteEntry, Path, Point, SubPath } from '../../document/model';
import type { FillParams, SatinParams } from '../../document/model/params';

export interface ObjectView {
  readonly id: string;
  readonly fill: string;
  readonly fillOpacity: number;
  readonly stroke: string;
  /** Millimetres. */
  readonly strokeWidth: number;
  /** Dashes in millimetres, or null for a solid line. */
  readonly dash: readonly number[] | null;
  readonly cap: 'butt' | 'round';
  /** Dots at every anchor (manual stitching), radius in millimetres. */
  readonly dots: number | null;
  readonly opacity: number;
  readonly outlineOnly: boolean;
  /** Round caps at these open ends, radius in millimetres (an open satin's ends by its cap rule). */
  readonly caps: { readonly at: readonly Point[]; readonly radius: number } | null;
  /** A selected fill's rows: their angle (degrees, design y down), the gap between them and whether they cross. */
  readonly rows: { readonly angleDeg: number; readonly gapMm: number; readonly shape: 'straight' | 'crossed' | 'zigzag' } | null;
}

/** The ends an open satin's cap rule puts round caps on: none for closed sub-paths, a tilted satin or no rule. */
export function satinCapEnds(path: Path, p: Pick<SatinParams, 'cap' | 'tiltDeg'>): Point[] {
  if (p.tiltDeg) return [];
  const start = p.cap === 'both' || p.cap === 'start' || p.cap === 'auto';
  const end = p.cap === 'both' || p.cap === 'end' || p.cap === 'auto';
  return path.subpaths.flatMap((s) => {
    const a = s.anchors;
    if (s.closed || a.length < 2) return [];
    return [...(start ? [a[0]!.p] : []), ...(end ? [a[a.length - 1]!.p] : [])];
  });
}

/** A fill's row preview: rows along its angle, crossed for a crosshatch, zigzag for chevrons; none where rows follow the shape. */
function fillRows(p: FillParams, scale: number): ObjectView['rows'] {
  const pattern = p.pattern ?? 'standard';
  if (pattern === 'contour' || pattern === 'meander') return null;
  const shape = pattern === 'crosshatch' ? 'crossed' : pattern === 'chevron' ? 'zigzag' : 'straight';
  // Real rows are too dense to see: every row that lies at least 6 px (and 1.5 mm) from the last is drawn.
  const gapMm = Math.max(1.5, 6 / scale, p.spacingMm);
  return { angleDeg: p.angleDeg, gapMm, shape };
}

const ACCENT = '#2f6fde';
const NONE_GREY = '#7d8494';

export const thinLineMm = (scale: number) => Math.max(0.3, 1.2 / scale);

export function objectView(o: DesignObject, palette: readonly PaletteEntry[], opts: { scale: number; stitchView: boolean; selected: boolean }): ObjectView {
  const hex = palette.find((p) => p.id === o.colorId)?.hex ?? '#808080';
  const w = thinLineMm(opts.scale);
  const px = (n: number) => n / opts.scale;
  const closed = o.path.subpaths.some((s) => s.closed);
  const base: ObjectView = {
    id: o.id,
    fill: 'none',
    fillOpacity: 1,
    stroke: hex,
    strokeWidth: w,
    dash: null,
    cap: 'butt',
    dots: null,
    opacity: o.locked ? 0.75 : 1,
    outlineOnly: false,
    caps: null,
    rows: null,
  };
  const p = o.params;
  if (opts.stitchView && p.mode !== 'none') {
    return { ...base, stroke: opts.selected ? ACCENT : hex, strokeWidth: opts.selected ? px(1.4) : w, outlineOnly: true };
  }
  switch (p.mode) {
    case 'fill':
      return { ...base, fill: hex, rows: opts.selected ? fillRows(p, opts.scale) : null };
    case 'satin': {
      if (closed) return { ...base, fill: hex };
      const ends = p.foam ? [] : satinCapEnds(o.path, p);
      return { ...base, strokeWidth: p.widthMm, cap: p.foam ? 'round' : 'butt', caps: ends.length ? { at: ends, radius: p.widthMm / 2 } : null };
    }
    case 'running':
      return base;
    case 'applique':
      if (p.coverStitch === 'none') return { ...base, fill: p.fabricHex, dash: [px(3), px(2.2)] };
      return { ...base, fill: p.fabricHex, strokeWidth: p.coverStitch === 'running' ? w : p.coverWidthMm };
    case 'quilt':
      return { ...base, fill: hex, fillOpacity: 0.08 };
    case 'none':
      return { ...base, stroke: NONE_GREY, dash: [px(3), px(2.2)] };
    case 'manual':
      return { ...base, dots: px(1.6) };
    default:
      return base;
  }
}

/**
 * The part of a path an appliqué's cover stitches: each gap {sub, from, to}
 * leaves out the segments from anchor `from` forward to anchor `to` of a
 * closed sub-path, the rest stays as open runs. Gaps that name no segments
 * are ignored; a path without gaps comes back as it is.
 */
export function coveredPath(path: Path, gaps: readonly { readonly sub: number; readonly from: number; readonly to: number }[] | undefined): Path {
  if (!gaps?.length) return path;
  const subpaths = path.subpaths.flatMap((s, sub): SubPath[] => {
    const n = s.anchors.length;
    const own = gaps.filter((g) => g.sub === sub && g.from !== g.to && g.from >= 0 && g.to >= 0 && g.from < n && g.to < n);
    if (!s.closed || own.length === 0) return [s];
    // Segment k runs from anchor k to anchor k + 1.
    const bare = new Array<boolean>(n).fill(false);
    for (const g of own) for (let k = g.from; k !== g.to; k = (k + 1) % n) bare[k] = true;
    const first = bare.indexOf(true);
    const runs: SubPath[] = [];
    let run: Anchor[] = [];
    // Start after a bare segment so that no run is cut where the numbering wraps.
    for (let step = 1; step <= n; step++) {
      const k = (first + step) % n;
      if (!bare[k]) {
        if (run.length === 0) run.push({ ...s.anchors[k]!, hIn: null });
        run.push(s.anchors[(k + 1) % n]!);
        continue;
      }
      if (run.length > 0) runs.push({ closed: false, anchors: [...run.slice(0, -1), { ...run[run.length - 1]!, hOut: null }] });
      run = [];
    }
    return runs;
  });
  return { subpaths };
}
