// How each visible object is drawn on the stage as vector shapes: with the
// stitch view on (and a mode other than "none") only its outline, in the
// accent colour when selected; otherwise by stitch mode. Widths are in
// millimetres at the current zoom: the thin line w = max(0.3, 1.2 / scale).
// An appliqué's cover line leaves out its cover gaps.
import type { Anchor, DesignObject, PaletteEntry, Path, SubPath } from '../../document/model';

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
  };
  const p = o.params;
  if (opts.stitchView && p.mode !== 'none') {
    return { ...base, stroke: opts.selected ? ACCENT : hex, strokeWidth: opts.selected ? px(1.4) : w, outlineOnly: true };
  }
  switch (p.mode) {
    case 'fill':
      return { ...base, fill: hex };
    case 'satin':
      if (closed) return { ...base, fill: hex };
      return { ...base, strokeWidth: p.widthMm, cap: p.foam ? 'round' : 'butt' };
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
