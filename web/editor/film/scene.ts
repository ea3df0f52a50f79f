// The stitch-out picture, shared by the stage and the film's frames: the
// design extent fitted into a (possibly turned) canvas, and under the
// stitches the background, the fabric swatch, the appliqué pieces and the
// hoop; over them the jumps. The stitches themselves come from a stitch
// layer (stitchLayers.ts).
//
//   const view = fitView(1080, 1080, designExtent(plan, hoop), quarters, 65);
//   paintBase(ctx, base, view);            // in device pixels, any transform
import { composeAffine } from '../../document/affine';
import type { Affine } from '../../document/model';
import type { StitchPlan } from '../../engine/plan';
import { fabricColour, path2dOf, swatchTile, tileMm, tilePixels } from '../canvas/fabrics';
import { pieceState, type AppliquePiece } from './filmPlan';
import type { BackgroundKind, FabricKind } from './stageState';

export interface Extent {
  readonly minX: number;
  readonly minY: number;
  readonly maxX: number;
  readonly maxY: number;
}

export interface HoopSize {
  readonly widthMm: number;
  readonly heightMm: number;
}

/** The plan's stitch extent, or the hoop centred on the origin without stitches; each side at least 1 mm. */
export function designExtent(plan: Pick<StitchPlan, 'stats'> | null, hoop: HoopSize): Extent {
  const s = plan?.stats;
  const e = s && s.stitchCount > 0 ? s : { minX: -hoop.widthMm / 2, minY: -hoop.heightMm / 2, maxX: hoop.widthMm / 2, maxY: hoop.heightMm / 2 };
  const grow = (lo: number, hi: number) => (hi - lo >= 1 ? [lo, hi] : [(lo + hi) / 2 - 0.5, (lo + hi) / 2 + 0.5]);
  const [minX, maxX] = grow(e.minX, e.maxX);
  const [minY, maxY] = grow(e.minY, e.maxY);
  return { minX: minX!, minY: minY!, maxX: maxX!, maxY: maxY! };
}

export interface FilmView {
  /** The canvas in device pixels. */
  readonly width: number;
  readonly height: number;
  readonly quarters: number;
  /** The content area: the canvas, its sides swapped for an odd number of quarter turns. */
  readonly contentWidth: number;
  readonly contentHeight: number;
  /** Device pixels per millimetre. */
  readonly scale: number;
  /** The design point at the centre. */
  readonly centre: { readonly x: number; readonly y: number };
  /** Design millimetres to device pixels. */
  readonly matrix: Affine;
  /** Content-area pixels (unturned) to device pixels. */
  readonly contentMatrix: Affine;
}

const QUARTER_TURNS: readonly (readonly [number, number])[] = [
  [1, 0],
  [0, -1],
  [-1, 0],
  [0, 1],
];

/** The turn by -90° per quarter about the canvas centre, content-area pixels to canvas pixels. */
function turnMatrix(width: number, height: number, q: number, contentWidth: number, contentHeight: number): Affine {
  const [cos, sin] = QUARTER_TURNS[q]!;
  return composeAffine([cos, sin, -sin, cos, width / 2, height / 2], [1, 0, 0, 1, -contentWidth / 2, -contentHeight / 2]);
}

/**
 * Fits the extent into the canvas turned by `quarters`, with `marginPx` on
 * every side, times `zoom`, the picture moved by `pan` canvas pixels.
 */
export function fitView(width: number, height: number, extent: Extent, quarters: number, marginPx: number, zoom = 1, pan = { x: 0, y: 0 }): FilmView {
  const q = ((Math.trunc(quarters) % 4) + 4) % 4;
  const [contentWidth, contentHeight] = q % 2 === 1 ? [height, width] : [width, height];
  const w = extent.maxX - extent.minX;
  const h = extent.maxY - extent.minY;
  const fit = Math.min((contentWidth - 2 * marginPx) / w, (contentHeight - 2 * marginPx) / h);
  const scale = Math.max(1e-6, fit) * zoom;
  // The pan turned back into the content area: the design point at the centre moves against it.
  const [cos, sin] = QUARTER_TURNS[q]!;
  const along = { x: cos * pan.x + sin * pan.y, y: -sin * pan.x + cos * pan.y };
  const centre = { x: (extent.minX + extent.maxX) / 2 - along.x / scale, y: (extent.minY + extent.maxY) / 2 - along.y / scale };
  const contentMatrix = turnMatrix(width, height, q, contentWidth, contentHeight);
  const toContent: Affine = [scale, 0, 0, scale, contentWidth / 2 - centre.x * scale, contentHeight / 2 - centre.y * scale];
  return { width, height, quarters: q, contentWidth, contentHeight, scale, centre, matrix: composeAffine(contentMatrix, toContent), contentMatrix };
}

export const setAffine = (ctx: CanvasRenderingContext2D, m: Affine) => ctx.setTransform(m[0], m[1], m[2], m[3], m[4], m[5]);

export interface SceneBase {
  readonly bgKind: BackgroundKind;
  readonly bgColor: string;
  readonly fabric: FabricKind;
  readonly fabricHex: string;
  /** The loaded background photo, when there is one. */
  readonly image: (CanvasImageSource & { readonly width: number; readonly height: number }) | null;
  readonly imageOpacity: number;
  readonly showHoop: boolean;
  readonly hoop: HoopSize;
  readonly extent: Extent;
  readonly pieces: readonly AppliquePiece[];
}

export interface BaseStyle {
  /** How far the fabric swatch reaches past the design on every side. */
  readonly fabricGrowMm: number;
  readonly hoopWidthPx: number;
}

export const HOOP_COLOUR = '#b6ad9d';
/** The margin an oversized appliqué piece has around its outline. */
export const OVERSIZE_MM = 3;
const PLAIN_PIECE = { fabric: 'smooth', hex: '#c9a07a' };

/** A repeating swatch on a context whose transform maps millimetres. */
function swatchPattern(ctx: CanvasRenderingContext2D, fabric: string, hex: string, pxPerMm: number, doc: Document): CanvasPattern | null {
  const px = tilePixels(fabric, pxPerMm, 1);
  const pattern = ctx.createPattern(swatchTile(fabric, fabricColour(hex), px, doc), 'repeat');
  const k = tileMm(fabric) / px;
  pattern?.setTransform({ a: k, b: 0, c: 0, d: k, e: 0, f: 0 });
  return pattern;
}

/** The appliqué pieces at `index`: oversized pieces grown by 3 mm, trimmed ones on their outline. */
export function paintPieces(ctx: CanvasRenderingContext2D, pieces: readonly AppliquePiece[], index: number, view: FilmView, doc: Document): void {
  for (const piece of pieces) {
    const state = pieceState(piece, index);
    if (!state) continue;
    const params = piece.object.params as { mode: string; fabric?: string; fabricHex?: string };
    const own = params.mode === 'applique' && params.fabric && params.fabric !== 'tint';
    const fabric = own ? params.fabric! : PLAIN_PIECE.fabric;
    const hex = params.mode === 'applique' && params.fabricHex ? params.fabricHex : PLAIN_PIECE.hex;
    const style = swatchPattern(ctx, fabric, hex, view.scale, doc) ?? fabricColour(hex);
    const path = path2dOf(piece.object.path);
    ctx.save();
    setAffine(ctx, view.matrix);
    ctx.fillStyle = style;
    ctx.fill(path, 'evenodd');
    if (state === 'oversized') {
      ctx.strokeStyle = style;
      ctx.lineJoin = 'round';
      ctx.lineWidth = 2 * OVERSIZE_MM;
      ctx.stroke(path);
    }
    ctx.restore();
  }
}

/** Steps under the stitches: background, fabric swatch, appliqué pieces at `index`, hoop. */
export function paintBase(ctx: CanvasRenderingContext2D, base: SceneBase, index: number, view: FilmView, style: BaseStyle, doc: Document = document): void {
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalAlpha = 1;
  // Past the swatch the fabric goes on in its plain colour.
  ctx.fillStyle = base.bgKind === 'fabric' ? fabricColour(base.fabricHex) : base.bgColor;
  ctx.fillRect(0, 0, view.width, view.height);
  if (base.bgKind === 'image' && base.image && base.image.width > 0 && base.image.height > 0) {
    const k = Math.max(view.width / base.image.width, view.height / base.image.height);
    const [w, h] = [base.image.width * k, base.image.height * k];
    ctx.globalAlpha = Math.min(1, Math.max(0, base.imageOpacity));
    ctx.drawImage(base.image, (view.width - w) / 2, (view.height - h) / 2, w, h);
    ctx.globalAlpha = 1;
  }
  setAffine(ctx, view.matrix);
  if (base.bgKind === 'fabric') {
    const e = base.extent;
    const g = style.fabricGrowMm;
    ctx.fillStyle = swatchPattern(ctx, base.fabric, base.fabricHex, view.scale, doc) ?? fabricColour(base.fabricHex);
    ctx.fillRect(e.minX - g, e.minY - g, e.maxX - e.minX + 2 * g, e.maxY - e.minY + 2 * g);
  }
  ctx.restore();
  paintPieces(ctx, base.pieces, index, view, doc);
  if (base.showHoop) {
    ctx.save();
    setAffine(ctx, view.matrix);
    ctx.strokeStyle = HOOP_COLOUR;
    ctx.lineWidth = style.hoopWidthPx / view.scale;
    ctx.strokeRect(-base.hoop.widthMm / 2, -base.hoop.heightMm / 2, base.hoop.widthMm, base.hoop.heightMm);
    ctx.restore();
  }
}

type Point = { readonly x: number; readonly y: number };

/** The jumps among commands from..index-1 as (start, end) pairs of points in device pixels. */
export function jumpLines(stitches: StitchPlan['stitches'], index: number, view: FilmView, from = 0): [Point, Point][] {
  const m = view.matrix;
  const at = (p: Point) => ({ x: m[0] * p.x + m[2] * p.y + m[4], y: m[1] * p.x + m[3] * p.y + m[5] });
  const lines: [Point, Point][] = [];
  for (let k = Math.max(1, from); k < Math.min(index, stitches.length); k++) {
    if (stitches[k]!.cmd === 'jump') lines.push([at(stitches[k - 1]!), at(stitches[k]!)]);
  }
  return lines;
}

/** How far a jump line's halo reaches either side of it, in device pixels at `dpr` 1. */
export const JUMP_HALO_PX = 1.2;

/** The jumps before `index` as dashed lines with a light halo, in device pixels. */
export function paintJumps(ctx: CanvasRenderingContext2D, stitches: StitchPlan['stitches'], index: number, view: FilmView, dpr = 1): void {
  const lines = jumpLines(stitches, index, view);
  if (lines.length === 0) return;
  const path = new Path2D();
  for (const [a, b] of lines) {
    path.moveTo(a.x, a.y);
    path.lineTo(b.x, b.y);
  }
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.setLineDash([6 * dpr, 4 * dpr]);
  ctx.strokeStyle = 'rgba(255, 255, 255, 0.85)';
  ctx.lineWidth = 2 * JUMP_HALO_PX * dpr;
  ctx.stroke(path);
  ctx.strokeStyle = 'rgba(28, 32, 40, 0.92)';
  ctx.lineWidth = 1.2 * dpr;
  ctx.stroke(path);
  ctx.restore();
}
