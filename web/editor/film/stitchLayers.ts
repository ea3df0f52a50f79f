// The stitches of the stitch-out picture, kept on a layer of their own so
// that a growing position paints only the new stitches: the line look's
// stamp (plain lines per thread colour) and the thread look's layer (drawn
// by the thread renderer). Going back, another plan or another scale
// re-strokes from the start.
//
//   const layer = look === 'thread' && renderer ? new ThreadLayer(renderer, film) : new LineStamp();
//   layer.paint(ctx, plan, index, view);      // then the jumps on top
import { composeAffine } from '../../document/affine';
import type { Affine } from '../../document/model';
import type { StitchPlan } from '../../engine/plan';
import type { StitchRenderer } from '../render/stitchRenderer';
import type { FilmInstances } from './filmPlan';
import { designExtent, setAffine, type FilmView } from './scene';

export interface StitchLayer {
  /** Draws the stitches before `index` onto `ctx` as the view shows them. */
  paint(ctx: CanvasRenderingContext2D, plan: StitchPlan, index: number, view: FilmView): void;
  /**
   * Brings the layer on to `index`, drawing only the new stitches, onto `ctx`
   * too (which shows the layer as it was); false, drawing nothing, when the
   * layer must be drawn again from the start (going back, another plan or
   * view).
   */
  extend(ctx: CanvasRenderingContext2D, plan: StitchPlan, index: number, view: FilmView): boolean;
  /**
   * The picture under the stitches changed, so the film's frame draws its
   * stitches again from the start: the layer does too where that changes
   * the look, so the stage shows what the film's frame shows.
   */
  restart(): void;
  /** How often the layer was drawn again from the start. */
  readonly restrokes: number;
  dispose(): void;
}

export type CanvasFactory = (width: number, height: number) => HTMLCanvasElement;

export const documentCanvas: CanvasFactory = (width, height) => Object.assign(document.createElement('canvas'), { width, height });

/** The line width of the line look: 0.35 mm at the view's scale, kept between 0.7 and 2.4 pixels. */
export const lineWidthPx = (pxPerMm: number): number => Math.min(2.4, Math.max(0.7, 0.35 * pxPerMm));

const MISSING_THREAD = '#444';
/** How far the scale may move from the stamped one before the stamp is stroked again. */
export const RESTROKE_FACTOR = 1.35;
const MAX_STAMP_PX = 4096;
const STAMP_MARGIN_MM = 2;

/** The design area a line stamp holds: the plan's extent and a margin, in millimetres. */
function stampArea(plan: StitchPlan) {
  const e = designExtent(plan, { widthMm: 1, heightMm: 1 });
  return { e, w: e.maxX - e.minX + 2 * STAMP_MARGIN_MM, h: e.maxY - e.minY + 2 * STAMP_MARGIN_MM };
}

/** The stamp's pixels per millimetre at a view's scale: that scale, unless the stamp would pass 4,096 pixels. */
function stampScale(plan: StitchPlan, scale: number): number {
  const { w, h } = stampArea(plan);
  return Math.min(scale, MAX_STAMP_PX / Math.max(w, h));
}

const viewKey = (view: FilmView) => view.matrix.join('|');

/** The thread colour of every command: its block's colour in the thread order. */
function commandColours(plan: StitchPlan): string[] {
  let block = 0;
  return plan.stitches.map((s) => {
    if (s.cmd === 'colorChange') block++;
    return plan.threadOrder[block]?.hex ?? MISSING_THREAD;
  });
}

/**
 * The line look: the plan's segments stroked once onto a stamp in design
 * orientation, which every paint projects through the view. While the
 * position grows and the scale stays within 1.35 of the stamped one only the
 * new segments are stroked. Where the view's scale would make the stamp
 * larger than 4,096 pixels, a stamp of that size would be enlarged (lines
 * soft and too wide): the segments are then stroked straight onto the
 * target at the view, and only new ones while the view stays.
 */
export class LineStamp implements StitchLayer {
  restrokes = 0;
  private stamp: HTMLCanvasElement | null = null;
  private plan: StitchPlan | null = null;
  private colours: string[] = [];
  private drawn = 0;
  private askedScale = 0;
  /** Stamp pixels to design millimetres. */
  private toDesign: Affine = [1, 0, 0, 1, 0, 0];
  private pxPerMm = 1;
  /** The view the segments were last stroked at straight onto the target (no stamp), or ''. */
  private directView = '';

  constructor(private readonly createCanvas: CanvasFactory = documentCanvas) {}

  paint(ctx: CanvasRenderingContext2D, plan: StitchPlan, index: number, view: FilmView): void {
    if (stampScale(plan, view.scale) < view.scale) {
      this.useView(plan, view);
      this.strokeAtView(ctx, view, 0, index);
      return;
    }
    if (this.stale(plan, index, view.scale)) this.restroke(plan, view.scale);
    if (index > this.drawn) this.stroke(this.stamp!.getContext('2d')!, this.drawn, index);
    this.drawn = Math.max(this.drawn, index);
    ctx.save();
    setAffine(ctx, composeAffine(view.matrix, this.toDesign));
    ctx.drawImage(this.stamp!, 0, 0);
    ctx.restore();
  }

  extend(ctx: CanvasRenderingContext2D, plan: StitchPlan, index: number, view: FilmView): boolean {
    const capped = stampScale(plan, view.scale) < view.scale;
    if (capped || this.directView) {
      if (!capped || plan !== this.plan || index < this.drawn || viewKey(view) !== this.directView) return false;
      this.strokeAtView(ctx, view, this.drawn, index);
      return true;
    }
    if (this.stale(plan, index, view.scale)) return false;
    if (index > this.drawn) {
      this.stroke(this.stamp!.getContext('2d')!, this.drawn, index);
      ctx.save();
      setAffine(ctx, composeAffine(view.matrix, this.toDesign));
      this.stroke(ctx, this.drawn, index);
      ctx.restore();
    }
    this.drawn = index;
    return true;
  }

  /** Lines stroked in order look the same however they were batched: the stamp stays. */
  restart(): void {}

  private stale(plan: StitchPlan, index: number, scale: number): boolean {
    const ratio = scale / this.askedScale;
    return plan !== this.plan || !!this.directView || index < this.drawn || !(ratio <= RESTROKE_FACTOR && ratio >= 1 / RESTROKE_FACTOR);
  }

  /** Strokes straight onto targets at this view: design millimetres at the view's scale, the stamp left behind. */
  private useView(plan: StitchPlan, view: FilmView): void {
    this.restrokes++;
    if (plan !== this.plan) this.colours = commandColours(plan);
    this.plan = plan;
    this.toDesign = [1 / view.scale, 0, 0, 1 / view.scale, 0, 0];
    this.pxPerMm = view.scale;
    this.directView = viewKey(view);
    this.drawn = 0;
  }

  private strokeAtView(ctx: CanvasRenderingContext2D, view: FilmView, from: number, to: number): void {
    ctx.save();
    setAffine(ctx, composeAffine(view.matrix, this.toDesign));
    this.stroke(ctx, from, to);
    ctx.restore();
    this.drawn = to;
  }

  dispose(): void {
    if (this.stamp) Object.assign(this.stamp, { width: 0, height: 0 });
    this.stamp = null;
    this.plan = null;
  }

  private restroke(plan: StitchPlan, scale: number): void {
    this.restrokes++;
    const { e, w, h } = stampArea(plan);
    const px = stampScale(plan, scale);
    const [sw, sh] = [Math.max(1, Math.ceil(w * px)), Math.max(1, Math.ceil(h * px))];
    if (!this.stamp) this.stamp = this.createCanvas(sw, sh);
    Object.assign(this.stamp, { width: sw, height: sh }); // also clears it
    this.toDesign = [1 / px, 0, 0, 1 / px, e.minX - STAMP_MARGIN_MM, e.minY - STAMP_MARGIN_MM];
    this.pxPerMm = px;
    this.askedScale = scale;
    this.plan = plan;
    this.colours = commandColours(plan);
    this.directView = '';
    this.drawn = 0;
  }

  /** Strokes the segments ending at commands from..to-1 in stamp pixels, one path per run of one colour. */
  private stroke(ctx: CanvasRenderingContext2D, from: number, to: number): void {
    const s = this.plan!.stitches;
    const [ox, oy] = [this.toDesign[4], this.toDesign[5]];
    const px = this.pxPerMm;
    ctx.lineWidth = lineWidthPx(px);
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    let colour = '';
    let open = false;
    let last = -1;
    for (let k = Math.max(1, from); k < to; k++) {
      if (s[k]!.cmd !== 'stitch' || s[k - 1]!.cmd !== 'stitch') continue;
      const c = this.colours[k]!;
      if (c !== colour && open) ctx.stroke();
      if (c !== colour || last !== k - 1) {
        if (c !== colour) {
          ctx.beginPath();
          ctx.strokeStyle = c;
          colour = c;
        }
        ctx.moveTo((s[k - 1]!.x - ox) * px, (s[k - 1]!.y - oy) * px);
      }
      ctx.lineTo((s[k]!.x - ox) * px, (s[k]!.y - oy) * px);
      open = true;
      last = k;
    }
    if (open) ctx.stroke();
  }
}

/** Tiles are powers of two from 16 pixels on a side, so a handful of sizes recur. */
const tileSide = (v: number) => 2 ** Math.ceil(Math.log2(Math.max(16, v)));

/** Where design millimetre (0, 0) lies in the view's content area (unturned), in pixels. */
export const contentOrigin = (view: FilmView) => ({
  tx: view.contentWidth / 2 - view.centre.x * view.scale,
  ty: view.contentHeight / 2 - view.centre.y * view.scale,
});

export interface SegmentTile {
  /** The tile's top left corner in the content area, in pixels. */
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
  /** The tile is the whole content area. */
  readonly whole: boolean;
}

/**
 * Where segments from..to-1 are drawn: a tile just around them, its sides
 * powers of two and at least those of `least` (a drawing buffer of a new
 * size costs), or the whole content area where the tile would cover half of
 * it or more.
 */
export function segmentTile(segs: Float32Array, from: number, to: number, view: FilmView, least: { width: number; height: number }): SegmentTile {
  const { contentWidth: w, contentHeight: h, scale } = view;
  const { tx, ty } = contentOrigin(view);
  let [minX, minY, maxX, maxY] = [Infinity, Infinity, -Infinity, -Infinity];
  for (let k = from * 4; k < to * 4; k += 2) {
    minX = Math.min(minX, segs[k]!);
    maxX = Math.max(maxX, segs[k]!);
    minY = Math.min(minY, segs[k + 1]!);
    maxY = Math.max(maxY, segs[k + 1]!);
  }
  // The thread's width and its shadow reach past the points.
  const pad = Math.ceil(scale) + 4;
  const width = Math.max(least.width, tileSide((maxX - minX) * scale + 2 * pad));
  const height = Math.max(least.height, tileSide((maxY - minY) * scale + 2 * pad));
  if (width * height * 2 >= w * h) return { x: 0, y: 0, width: w, height: h, whole: true };
  return { x: Math.floor(minX * scale + tx - pad), y: Math.floor(minY * scale + ty - pad), width, height, whole: false };
}

/**
 * The thread look: the renderer draws the new segments (those counted
 * between the drawn position and the new one) and they are laid onto a
 * layer the size of the view's content area, which is turned into place.
 * New segments are drawn on a tile just around them: reading a WebGL canvas
 * back costs by its size, and a frame adds a few stitches.
 */
export class ThreadLayer implements StitchLayer {
  restrokes = 0;
  private layer: HTMLCanvasElement | null = null;
  private key = '';
  private drawn = 0;
  /** The picture was extended past the layer, which then lacks those stitches. */
  private layerBehind = false;
  /** The tile only grows: a canvas of a new size costs a new drawing buffer. */
  private tile = { width: 64, height: 64 };

  constructor(
    private readonly renderer: StitchRenderer,
    private readonly instances: FilmInstances,
    private readonly createCanvas: CanvasFactory = documentCanvas,
  ) {
    renderer.upload(instances.set);
  }

  paint(ctx: CanvasRenderingContext2D, _plan: StitchPlan, index: number, view: FilmView): void {
    const { contentWidth: w, contentHeight: h } = view;
    const key = this.keyOf(view);
    const counts = this.instances.countAtIndex;
    const at = (i: number) => counts[Math.min(Math.max(0, i), counts.length - 1)]!;
    if (!this.layer) this.layer = this.createCanvas(w, h);
    const layerCtx = this.layer.getContext('2d')!;
    if (key !== this.key || index < this.drawn || this.layerBehind) {
      this.restrokes++;
      Object.assign(this.layer, { width: w, height: h });
      this.key = key;
      this.drawn = 0;
      this.layerBehind = false;
    }
    const [from, to] = [at(this.drawn), at(index)];
    if (to > from) this.drawSegments(layerCtx, from, to, view);
    this.drawn = index;
    ctx.save();
    setAffine(ctx, view.contentMatrix);
    ctx.drawImage(this.layer, 0, 0);
    ctx.restore();
  }

  extend(ctx: CanvasRenderingContext2D, _plan: StitchPlan, index: number, view: FilmView): boolean {
    if (!this.layer || this.keyOf(view) !== this.key || index < this.drawn) return false;
    const counts = this.instances.countAtIndex;
    const [from, to] = [counts[Math.min(this.drawn, counts.length - 1)]!, counts[Math.min(index, counts.length - 1)]!];
    if (to > from) {
      // Onto the picture only: each read of the renderer's canvas costs, and
      // the layer is drawn again from the start should it be needed.
      const at = this.drawSegments(null, from, to, view);
      ctx.save();
      setAffine(ctx, view.contentMatrix);
      ctx.drawImage(this.renderer.canvas, at.x, at.y);
      ctx.restore();
      this.layerBehind = true;
    }
    this.drawn = index;
    return true;
  }

  /** The renderer draws segments drawn in one go unlike the same drawn in parts where they overlap: the layer is drawn again whole. */
  restart(): void {
    this.key = '';
  }

  private keyOf(view: FilmView): string {
    return `${view.contentWidth}|${view.contentHeight}|${view.scale}|${view.centre.x}|${view.centre.y}`;
  }

  /** Draws the segments on the renderer's canvas and lays them onto the layer; answers where they went. */
  private drawSegments(layerCtx: CanvasRenderingContext2D | null, from: number, to: number, view: FilmView): { x: number; y: number } {
    const tile = segmentTile(this.instances.set.segs, from, to, view, this.tile);
    if (!tile.whole) this.tile = { width: tile.width, height: tile.height };
    const { tx, ty } = contentOrigin(view);
    this.renderer.draw(view.scale, tx - tile.x, ty - tile.y, tile.width, tile.height, 1, { start: from, count: to - from });
    layerCtx?.drawImage(this.renderer.canvas, tile.x, tile.y);
    return tile;
  }

  dispose(): void {
    if (this.layer) Object.assign(this.layer, { width: 0, height: 0 });
    this.layer = null;
  }
}
