// One stitch-out picture at a position: the base under the stitches (kept
// while nothing under the stitches changes), the stitch layer, and the jumps.
// The stage paints it on every change; the film paints one per frame. While
// the position only grows on the same target, only the new stitches are
// painted onto the picture there, unless the jumps are shown over them.
//
//   const painter = new FramePainter({ fabricGrowMm: 200, hoopWidthPx: 2 });
//   painter.paint(ctx, scene, index, view, layer);
import type { StitchPlan } from '../../engine/plan';
import { pieceState } from './filmPlan';
import { paintBase, paintJumps, type BaseStyle, type FilmView, type SceneBase } from './scene';
import { documentCanvas, type CanvasFactory, type StitchLayer } from './stitchLayers';

export interface Scene {
  readonly plan: StitchPlan | null;
  readonly base: SceneBase;
  readonly showJumps: boolean;
}

const imageIds = new WeakMap<object, number>();
let nextImageId = 1;
const imageId = (image: object | null) => {
  if (!image) return 0;
  let id = imageIds.get(image);
  if (id === undefined) imageIds.set(image, (id = nextImageId++));
  return id;
};

/** What the base depends on: the settings under the stitches, the view and every piece's state. */
export function baseKey(base: SceneBase, index: number, view: FilmView): string {
  const pieces = base.pieces.map((p) => pieceState(p, index) ?? '-').join('');
  const e = base.extent;
  return [
    base.bgKind,
    base.bgColor,
    base.fabric,
    base.fabricHex,
    imageId(base.image),
    base.imageOpacity,
    base.showHoop,
    base.hoop.widthMm,
    base.hoop.heightMm,
    e.minX,
    e.minY,
    e.maxX,
    e.maxY,
    view.width,
    view.height,
    ...view.matrix,
    pieces,
  ].join('|');
}

export class FramePainter {
  private base: HTMLCanvasElement | null = null;
  private key = '';
  /** The target that holds the last picture, and its position. */
  private shown: { ctx: CanvasRenderingContext2D; index: number; key: string } | null = null;
  /** How often the base was painted anew. */
  basePaints = 0;

  constructor(
    private readonly style: BaseStyle,
    private readonly dpr = 1,
    private readonly createCanvas: CanvasFactory = documentCanvas,
    private readonly doc: Document = document,
  ) {}

  paint(ctx: CanvasRenderingContext2D, scene: Scene, index: number, view: FilmView, layer: StitchLayer | null): void {
    const key = baseKey(scene.base, index, view);
    const last = this.shown;
    // The jumps lie over all stitches: new stitches would cover the jumps
    // already shown, so with jumps every picture is laid anew (the layers
    // themselves still add only the new stitches).
    const showsLast = last?.ctx === ctx && last.key === `${key}|${scene.showJumps}` && index >= last.index && !scene.showJumps;
    if (showsLast && scene.plan && layer?.extend(ctx, scene.plan, index, view)) {
      this.shown = { ...last, index };
      return;
    }
    this.shown = { ctx, index, key: `${key}|${scene.showJumps}` };
    if (!this.base) this.base = this.createCanvas(view.width, view.height);
    if (key !== this.key) {
      Object.assign(this.base, { width: view.width, height: view.height });
      paintBase(this.base.getContext('2d')!, scene.base, index, view, this.style, this.doc);
      this.key = key;
      this.basePaints++;
      layer?.restart();
    }
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(this.base, 0, 0);
    ctx.restore();
    if (!scene.plan) return;
    layer?.paint(ctx, scene.plan, index, view);
    if (scene.showJumps) paintJumps(ctx, scene.plan.stitches, index, view, this.dpr);
  }

  /** The target no longer holds the last picture (it was cleared or resized). */
  forget(): void {
    this.shown = null;
  }

  dispose(): void {
    if (this.base) Object.assign(this.base, { width: 0, height: 0 });
    this.base = null;
    this.key = '';
    this.shown = null;
  }
}
