// Pan and zoom without redrawing every stitch. While the view moves, the
// last resting frame is scaled and shifted onto the canvas: one image copy a
// frame. The frame is kept inside a larger picture whose edges, beyond the
// view on every side, are painted tile by tile in the quiet frames after a
// rest, so a pan shows them too. Once the view has rested REST_MS and
// REST_FRAMES frames the host draws the frame whole again, exactly as a fresh
// draw, and keeps it anew; counting frames as well as time keeps a slow frame
// (longer than REST_MS) from passing for a rest. While the hand still holds
// the gesture (a button or finger down, or a wheel still turning: see
// gestureHold) and what the picture holds covers the view, that waits for the
// release, so a pause in a drag or a wheel zoom does not hold up its next
// frames with a whole redraw. The frame at rest is drawn in REST_PARTS bands,
// one a frame, beside the moved picture, which stays on the canvas until the
// last band is in: no frame waits for a whole redraw.
//
//   const motion = createViewMotion({ widen, requestRest, requestFrame, ... });
//   if (motion.move(target, content, viewport)) return;   // a frame in motion
//   ...the full draw...; motion.rested(copyOf(target), viewport, content);
import type { Viewport } from '../view/viewport';
import { clearTarget, type FrameInputs } from './framePainter';

/** The quiet time after the last view change before the whole redraw. */
export const REST_MS = 250;
/** The frames without a view change, after REST_MS, before the whole redraw. */
export const REST_FRAMES = 2;
/** The bands the frame at rest is drawn in, one a frame. */
export const REST_PARTS = 8;
/** The picture kept beyond the view on every side, as a share of the view's size. */
export const MARGIN = 0.3;
const MAX_SIDE = 4096;

/** What a picture shows, but for the projection: a picture serves a frame of the same content only. */
export interface PictureContent extends Pick<FrameInputs, 'set' | 'objects' | 'palette' | 'width' | 'height' | 'dpr'> {
  /** The engine settings the instance set was built with. */
  readonly settings: string;
}

export const sameContent = (a: PictureContent, b: PictureContent): boolean =>
  a.set === b.set &&
  a.objects === b.objects &&
  a.palette === b.palette &&
  a.settings === b.settings &&
  a.width === b.width &&
  a.height === b.height &&
  a.dpr === b.dpr;

const sameView = (a: Viewport, b: Viewport): boolean => a.scale === b.scale && a.tx === b.tx && a.ty === b.ty;

export interface KeptPicture {
  /** Device pixels: the view at `viewport`, plus `margin` CSS pixels beyond it on each side. */
  readonly canvas: HTMLCanvasElement;
  readonly viewport: Viewport;
  readonly margin: { readonly x: number; readonly y: number };
  readonly content: PictureContent;
}

/** A CSS-pixel rectangle of the larger picture (its origin at the picture's corner). */
export interface Tile {
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
}

/**
 * Whether the picture moved to the view covers all of it with what it holds:
 * the frame drawn whole at its centre and the margin tiles painted so far.
 */
export function fills(p: KeptPicture, v: Viewport, painted: readonly Tile[]): boolean {
  const at = placement(p, v);
  const k = v.scale / p.viewport.scale;
  const d = p.content.dpr;
  // The view in the picture's CSS pixels.
  const view = { x: -at.x / (k * d), y: -at.y / (k * d), w: p.content.width / k, h: p.content.height / k };
  return covers([{ x: p.margin.x, y: p.margin.y, w: p.content.width, h: p.content.height }, ...painted], view);
}

/** Whether the union of the rectangles covers the area: every cell their edges cut it into lies in one of them. */
function covers(parts: readonly Tile[], area: Tile): boolean {
  const eps = 1e-6;
  const cuts = (lo: number, hi: number, edges: number[]) => [lo, hi, ...edges.filter((e) => e > lo + eps && e < hi - eps)].sort((a, b) => a - b);
  const xs = cuts(
    area.x,
    area.x + area.w,
    parts.flatMap((t) => [t.x, t.x + t.w]),
  );
  const ys = cuts(
    area.y,
    area.y + area.h,
    parts.flatMap((t) => [t.y, t.y + t.h]),
  );
  for (let i = 0; i + 1 < xs.length; i++)
    for (let j = 0; j + 1 < ys.length; j++) {
      const x = (xs[i]! + xs[i + 1]!) / 2;
      const y = (ys[j]! + ys[j + 1]!) / 2;
      if (xs[i + 1]! - xs[i]! < eps || ys[j + 1]! - ys[j]! < eps) continue;
      if (!parts.some((t) => x >= t.x - eps && x <= t.x + t.w + eps && y >= t.y - eps && y <= t.y + t.h + eps)) return false;
    }
  return true;
}

/** Where the picture lands on the canvas for the view, in device pixels. */
export function placement(p: KeptPicture, v: Viewport): { x: number; y: number; w: number; h: number } {
  const k = v.scale / p.viewport.scale;
  const d = p.content.dpr;
  return {
    x: (v.tx - k * (p.viewport.tx + p.margin.x)) * d,
    y: (v.ty - k * (p.viewport.ty + p.margin.y)) * d,
    w: p.canvas.width * k,
    h: p.canvas.height * k,
  };
}

/** The margin of the larger picture, in whole CSS pixels, held to the largest canvas side. */
export function wideMargin(width: number, height: number, dpr: number): { x: number; y: number } {
  const side = (size: number) => Math.max(0, Math.min(size * MARGIN, (MAX_SIDE / dpr - size) / 2));
  return { x: Math.floor(side(width)), y: Math.floor(side(height)) };
}

/** The size every margin tile is painted at: the margin's, or the view's along a side without margin. */
export const tileSize = (width: number, height: number, margin: { x: number; y: number }): { w: number; h: number } => ({
  w: margin.x > 0 ? margin.x : width,
  h: margin.y > 0 ? margin.y : height,
});

/**
 * The tiles of the margin: the larger picture cut into cells of the margin's
 * size, less those wholly inside the view, nearest the view first. Each cell
 * is a small share of a whole redraw, so one fits a quiet frame, and all are
 * painted at one size (`tileSize`; the last row and column are cut short).
 */
export function marginTiles(width: number, height: number, margin: { x: number; y: number }): Tile[] {
  const size = tileSize(width, height, margin);
  if (margin.x <= 0 && margin.y <= 0) return [];
  const W = width + 2 * margin.x;
  const H = height + 2 * margin.y;
  const tiles: Tile[] = [];
  for (let y = 0; y < H; y += size.h)
    for (let x = 0; x < W; x += size.w) {
      const tile = { x, y, w: Math.min(size.w, W - x), h: Math.min(size.h, H - y) };
      const inView = x >= margin.x && y >= margin.y && x + tile.w <= margin.x + width && y + tile.h <= margin.y + height;
      if (!inView) tiles.push(tile);
    }
  const distance = (t: Tile) => Math.hypot(t.x + t.w / 2 - W / 2, t.y + t.h / 2 - H / 2);
  return tiles.sort((a, b) => distance(a) - distance(b));
}

/** The frame's bands from the top, whole device pixels, together exactly the frame of width x height device pixels. */
export function restParts(width: number, height: number): { x: number; y: number; w: number; h: number }[] {
  const band = Math.max(1, Math.ceil(height / REST_PARTS));
  const parts = [];
  for (let y = 0; y < height; y += band) parts.push({ x: 0, y, w: width, h: Math.min(band, height - y) });
  return parts;
}

export interface ViewMotionHost {
  /** Paints one tile of the larger picture into its canvas (drawn at the margin's size, the tile's part copied). */
  paintTile(picture: KeptPicture, tile: Tile): void;
  /** Asks for a frame drawn whole, at rest. */
  requestRest(): void;
  /** Whether the hand holds a gesture: a button or finger is down, or a wheel is still turning. */
  held(): boolean;
  requestFrame(run: () => void): number;
  cancelFrame(id: number): void;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
  createCanvas(): HTMLCanvasElement;
}

export function createViewMotion(host: ViewMotionHost) {
  let kept: KeptPicture | null = null;
  /** The margin tiles of the kept picture still to paint, and those painted. */
  let tiles: Tile[] = [];
  let painted: Tile[] = [];
  let frame: number | null = null;
  let restTimer: unknown = null;
  /** After REST_MS, the frames still to pass without a view change before the view counts as rested. */
  let restFrame: number | null = null;
  /** The view rested: the next frame is drawn whole. */
  let restDue = false;
  /** The view rested while the gesture was held: the whole frame follows the release. */
  let restHeld = false;
  let lastView: Viewport | null = null;

  const stopPainting = () => {
    tiles = [];
    if (frame !== null) host.cancelFrame(frame);
    frame = null;
  };
  const stopWaiting = () => {
    if (restTimer !== null) host.clearTimer(restTimer);
    if (restFrame !== null) host.cancelFrame(restFrame);
    restTimer = null;
    restFrame = null;
  };

  /** One tile a frame, while the view stays still. */
  const paintTile = () => {
    frame = null;
    const tile = tiles.shift();
    if (!tile || !kept) return;
    host.paintTile(kept, tile);
    painted.push(tile);
    if (tiles.length > 0) frame = host.requestFrame(paintTile);
  };

  const rest = () => {
    restHeld = false;
    restDue = true;
    host.requestRest();
  };

  /** The view has not changed for REST_MS and REST_FRAMES frames: a rest, or one held back while the hand holds on. */
  const quiet = () => {
    if (host.held() && kept && lastView && fills(kept, lastView, painted)) restHeld = true;
    else rest();
  };
  const awaitFrames = (left: number) => {
    restFrame = host.requestFrame(() => {
      restFrame = null;
      if (left > 1) awaitFrames(left - 1);
      else quiet();
    });
  };

  return {
    /**
     * Draws a frame in motion: the kept picture moved to the view, when it is of
     * this content and the view is not the one drawn whole last. False: draw whole.
     */
    move(target: HTMLCanvasElement, content: PictureContent, v: Viewport): boolean {
      if (!kept || !sameContent(kept.content, content)) return false;
      const waiting = restTimer !== null || restFrame !== null;
      // The view moved again while its frame at rest was being drawn: that frame is given up.
      if (restDue && lastView && !sameView(lastView, v)) restDue = false;
      if (restDue || (!waiting && sameView(kept.viewport, v))) return false;
      // Painting would hold up the frames of the motion; the rest makes a new picture anyway.
      stopPainting();
      restHeld = false;
      lastView = v;
      stopWaiting();
      restTimer = host.setTimer(() => {
        restTimer = null;
        awaitFrames(REST_FRAMES);
      }, REST_MS);
      clearTarget(target, content.width, content.height, content.dpr);
      const at = placement(kept, v);
      target.getContext('2d')!.drawImage(kept.canvas, at.x, at.y, at.w, at.h);
      return true;
    },
    /** The frame drawn whole: kept at the centre of a larger picture, whose margin is painted in the frames to come. */
    rested(frameDrawn: HTMLCanvasElement, v: Viewport, content: PictureContent): void {
      stopWaiting();
      restDue = false;
      restHeld = false;
      if (kept && sameContent(kept.content, content) && sameView(kept.viewport, v)) return;
      stopPainting();
      const margin = wideMargin(content.width, content.height, content.dpr);
      const w = Math.round((content.width + 2 * margin.x) * content.dpr);
      const h = Math.round((content.height + 2 * margin.y) * content.dpr);
      // The last picture's canvas serves again at the same size: a rest does not allocate a new one.
      const reused = kept && kept.canvas.width === w && kept.canvas.height === h;
      const canvas = reused ? kept!.canvas : host.createCanvas();
      if (!reused) Object.assign(canvas, { width: w, height: h });
      const ctx = canvas.getContext('2d')!;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, w, h);
      ctx.drawImage(frameDrawn, margin.x * content.dpr, margin.y * content.dpr);
      kept = { canvas, viewport: v, margin, content };
      tiles = marginTiles(content.width, content.height, margin);
      painted = [];
      if (tiles.length > 0) frame = host.requestFrame(paintTile);
    },
    /**
     * The view rested after moving and the moved picture of this content is on
     * the canvas: the frame at rest may be drawn a band a frame beside it.
     */
    settling: (content: PictureContent): boolean => restDue && kept !== null && sameContent(kept.content, content),
    /** The hand let go of the gesture: a rest it held back is drawn now. */
    released(): void {
      if (restHeld) rest();
    },
    /** The view moved and the frame drawn whole at its rest is still to come. */
    moving: (): boolean => restTimer !== null || restFrame !== null || restDue || restHeld,
    dispose(): void {
      stopPainting();
      stopWaiting();
      restDue = false;
      restHeld = false;
      kept = null;
    },
  };
}
