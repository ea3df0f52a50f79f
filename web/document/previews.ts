// Small square pictures of a design: the 256-pixel PNG preview a saved
// document carries, and the 100-pixel thumbnail that becomes the BMP
// companion of an EXP export. The project renderer draws design objects,
// the stitch renderer the colour blocks of a stitch document; both answer
// nothing when no drawing surface exists or drawing fails.
//
//   const png = projectPreview(project.objects, project.palette);     // data URL or null
//   const rgba = projectThumbnail(project.objects, project.palette);  // 100 x 100 pixels or null
import { objectsBounds, type Bounds } from './hoopFit';
import type { DesignObject, PaletteEntry, Path } from './model';
import { satinOutlineSvg } from './params';
import type { SatinParams } from './model/params';

export const PREVIEW_SIZE = 256;
export const THUMBNAIL_SIZE = 100;
const MARGIN = 6;

/** The drawing calls the renderers use: a canvas 2D context provides them. */
export type PreviewContext = Pick<
  CanvasRenderingContext2D,
  | 'fillStyle'
  | 'strokeStyle'
  | 'lineWidth'
  | 'lineJoin'
  | 'lineCap'
  | 'fillRect'
  | 'fill'
  | 'stroke'
  | 'beginPath'
  | 'moveTo'
  | 'lineTo'
  | 'bezierCurveTo'
  | 'closePath'
  | 'setTransform'
>;

export interface PreviewSurface {
  readonly context: PreviewContext;
  pngDataUrl(): string | null;
  rgba(): Uint8ClampedArray | null;
}

/** A canvas of the page, or none where there is no document (workers, tests). */
function canvasSurface(size: number): PreviewSurface | null {
  const canvas = globalThis.document?.createElement('canvas');
  const context = canvas?.getContext('2d');
  if (!canvas || !context) return null;
  canvas.width = size;
  canvas.height = size;
  return {
    context,
    pngDataUrl: () => canvas.toDataURL('image/png') || null,
    rgba: () => context.getImageData(0, 0, size, size).data,
  };
}

export type SurfaceFactory = (size: number) => PreviewSurface | null;

/** Scales a box into the square inside the margin, centred. */
function fitBox(ctx: PreviewContext, box: Bounds, size: number): void {
  const w = Math.max(box.maxX - box.minX, 0.001);
  const h = Math.max(box.maxY - box.minY, 0.001);
  const inner = size - 2 * MARGIN;
  const k = Math.min(inner / w, inner / h);
  const dx = MARGIN + (inner - w * k) / 2 - box.minX * k;
  const dy = MARGIN + (inner - h * k) / 2 - box.minY * k;
  ctx.setTransform(k, 0, 0, k, dx, dy);
}

function tracePath(ctx: PreviewContext, path: Path): void {
  ctx.beginPath();
  for (const sub of path.subpaths) {
    const a = sub.anchors;
    if (a.length === 0) continue;
    ctx.moveTo(a[0]!.p.x, a[0]!.p.y);
    const segment = (from: (typeof a)[number], to: (typeof a)[number]) => {
      if (!from.hOut && !to.hIn) ctx.lineTo(to.p.x, to.p.y);
      else {
        const c1 = from.hOut ?? from.p;
        const c2 = to.hIn ?? to.p;
        ctx.bezierCurveTo(c1.x, c1.y, c2.x, c2.y, to.p.x, to.p.y);
      }
    };
    for (let i = 1; i < a.length; i++) segment(a[i - 1]!, a[i]!);
    if (sub.closed && a.length > 1) {
      segment(a[a.length - 1]!, a[0]!);
      ctx.closePath();
    }
  }
}

function drawObject(ctx: PreviewContext, o: DesignObject, colour: string): void {
  ctx.fillStyle = colour;
  ctx.strokeStyle = colour;
  const mode = o.params.mode;
  if (mode === 'satin') {
    const outline = satinOutlineSvg(o.path, o.params as SatinParams);
    if (outline) return ctx.fill(new Path2D(outline), 'evenodd');
  }
  tracePath(ctx, o.path);
  if (mode === 'fill' || mode === 'applique') return ctx.fill('evenodd');
  ctx.lineWidth = mode === 'satin' ? Math.max((o.params as SatinParams).widthMm ?? 0, 0.6) : 0.7;
  ctx.stroke();
}

function whiteSquare(ctx: PreviewContext, size: number): void {
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, size, size);
  ctx.lineJoin = 'round';
  ctx.lineCap = 'round';
}

/** Draws the visible objects (registration marks left out) into a white square; false on any failure. */
export function drawProject(ctx: PreviewContext, objects: readonly DesignObject[], palette: readonly PaletteEntry[], size: number): boolean {
  try {
    whiteSquare(ctx, size);
    const shown = objects.filter((o) => o.visible !== false && !o.registration);
    const box = objectsBounds(shown);
    if (!box) return true;
    fitBox(ctx, box, size);
    const colours = new Map(palette.map((p) => [p.id, p.hex]));
    for (const o of shown) drawObject(ctx, o, colours.get(o.colorId) ?? '#000000');
    return true;
  } catch {
    return false;
  }
}

/** A colour block of a stitch document, as the stitch renderer needs it. */
export interface PreviewBlock {
  readonly hex: string;
  readonly visible?: boolean;
  readonly stitches: readonly { readonly x: number; readonly y: number; readonly cmd: string }[];
}

export function drawStitchBlocks(ctx: PreviewContext, blocks: readonly PreviewBlock[], size: number): boolean {
  try {
    whiteSquare(ctx, size);
    const shown = blocks.filter((b) => b.visible !== false && b.stitches.length > 0);
    const box = { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
    for (const b of shown)
      for (const s of b.stitches)
        if (s.cmd === 'stitch') {
          box.minX = Math.min(box.minX, s.x);
          box.minY = Math.min(box.minY, s.y);
          box.maxX = Math.max(box.maxX, s.x);
          box.maxY = Math.max(box.maxY, s.y);
        }
    if (!Number.isFinite(box.minX)) return true;
    fitBox(ctx, box, size);
    ctx.lineWidth = 0.6;
    for (const b of shown) {
      ctx.strokeStyle = b.hex;
      ctx.beginPath();
      let penDown = false;
      for (const s of b.stitches) {
        if (s.cmd !== 'stitch') {
          penDown = false;
          continue;
        }
        if (penDown) ctx.lineTo(s.x, s.y);
        else ctx.moveTo(s.x, s.y);
        penDown = true;
      }
      ctx.stroke();
    }
    return true;
  } catch {
    return false;
  }
}

function render<T>(size: number, draw: (ctx: PreviewContext) => boolean, read: (s: PreviewSurface) => T | null, surface: SurfaceFactory): T | null {
  try {
    const s = surface(size);
    if (!s || !draw(s.context)) return null;
    return read(s);
  } catch {
    return null;
  }
}

const png = (s: PreviewSurface) => s.pngDataUrl();
const rgba = (s: PreviewSurface) => s.rgba();

export const projectPreview = (objects: readonly DesignObject[], palette: readonly PaletteEntry[], surface: SurfaceFactory = canvasSurface) =>
  render(PREVIEW_SIZE, (ctx) => drawProject(ctx, objects, palette, PREVIEW_SIZE), png, surface);

export const projectThumbnail = (objects: readonly DesignObject[], palette: readonly PaletteEntry[], surface: SurfaceFactory = canvasSurface) =>
  render(THUMBNAIL_SIZE, (ctx) => drawProject(ctx, objects, palette, THUMBNAIL_SIZE), rgba, surface);

export const stitchPreview = (blocks: readonly PreviewBlock[], surface: SurfaceFactory = canvasSurface) =>
  render(PREVIEW_SIZE, (ctx) => drawStitchBlocks(ctx, blocks, PREVIEW_SIZE), png, surface);

export const stitchThumbnail = (blocks: readonly PreviewBlock[], surface: SurfaceFactory = canvasSurface) =>
  render(THUMBNAIL_SIZE, (ctx) => drawStitchBlocks(ctx, blocks, THUMBNAIL_SIZE), rgba, surface);
