// How each visible object is drawn on the stage as vector shapes: with the
// stitch view on (and a mode other than "none") only its outline, in the
// accent colour when selected; otherwise by stitch mode. Widths are in
// millimetres at the current zoom: the thin line w = max(0.3, 1.2 / scale).
import type { DesignObject, PaletteEntry } from '../../document/model';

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
  const base: ObjectView = { id: o.id, fill: 'none', fillOpacity: 1, stroke: hex, strokeWidth: w, dash: null, cap: 'butt', dots: null, opacity: o.locked ? 0.75 : 1, outlineOnly: false };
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
