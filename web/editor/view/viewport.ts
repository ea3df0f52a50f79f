// Viewport mathematics: how design millimetres (origin at the hoop centre,
// y down) map to CSS pixels of the unrotated stage, and the fit, zoom, pan,
// snap and quarter-turn helpers every canvas tool shares. All pure.
//
//   const v = fitHoop(hoop.widthMm, hoop.heightMm, stageW, stageH);
//   const zoomed = zoomAt(v, { x: e.offsetX, y: e.offsetY }, Math.exp(-e.deltaY * 0.0015), fitScale);
//   const p = toDesign(zoomed, pointer);

export interface Point {
  readonly x: number;
  readonly y: number;
}

/** screen = design * scale + (tx, ty); scale in pixels per millimetre. */
export interface Viewport {
  readonly scale: number;
  readonly tx: number;
  readonly ty: number;
}

export const toScreen = (v: Viewport, p: Point): Point => ({ x: p.x * v.scale + v.tx, y: p.y * v.scale + v.ty });
export const toDesign = (v: Viewport, p: Point): Point => ({ x: (p.x - v.tx) / v.scale, y: (p.y - v.ty) / v.scale });

/** The SVG transform of the overlay groups: translate, then scale. */
export const viewTransform = (v: Viewport): string => `translate(${v.tx} ${v.ty}) scale(${v.scale})`;

function fitScaleOf(spanW: number, spanH: number, viewW: number, viewH: number, margin: number): number {
  const usableW = Math.max(10, viewW - 2 * margin);
  const usableH = Math.max(10, viewH - 2 * margin);
  return Math.max(0.01, Math.min(usableW / Math.max(1, spanW), usableH / Math.max(1, spanH)));
}

/** The hoop fitted into the view, its centre in the middle. */
export function fitHoop(widthMm: number, heightMm: number, viewW: number, viewH: number, margin = 40): Viewport {
  return { scale: fitScaleOf(widthMm, heightMm, viewW, viewH, margin), tx: viewW / 2, ty: viewH / 2 };
}

/** The bounds fitted into the view (at least 1 mm each way), their centre in the middle. */
export function fitBounds(minX: number, minY: number, maxX: number, maxY: number, viewW: number, viewH: number, margin = 40): Viewport {
  const scale = fitScaleOf(Math.max(1, maxX - minX), Math.max(1, maxY - minY), viewW, viewH, margin);
  return { scale, tx: viewW / 2 - ((minX + maxX) / 2) * scale, ty: viewH / 2 - ((minY + maxY) / 2) * scale };
}

export const MIN_ZOOM_OF_FIT = 0.1;
export const MAX_ZOOM_OF_FIT = 20;

export const clampZoom = (scale: number, fitScale: number): number => Math.min(MAX_ZOOM_OF_FIT * fitScale, Math.max(MIN_ZOOM_OF_FIT * fitScale, scale));

/** Zooms by the factor about a screen point: the design point under it stays under it. */
export function zoomAt(v: Viewport, pointPx: Point, factor: number, fitScale: number): Viewport {
  const scale = clampZoom(v.scale * factor, fitScale);
  const ratio = scale / v.scale;
  return { scale, tx: pointPx.x - (pointPx.x - v.tx) * ratio, ty: pointPx.y - (pointPx.y - v.ty) * ratio };
}

/** The wheel's zoom factor for one event. */
export const wheelFactor = (deltaY: number): number => Math.exp(-deltaY * 0.0015);

/**
 * The same viewport when the point lies inside the view shrunk by the margin,
 * else one re-centred on the point at the same scale.
 */
export function keepVisible(v: Viewport, pointMm: Point, viewW: number, viewH: number, margin = 48): Viewport {
  const m = Math.min(margin, viewW / 2, viewH / 2);
  const s = toScreen(v, pointMm);
  if (s.x >= m && s.x <= viewW - m && s.y >= m && s.y <= viewH - m) return v;
  return { scale: v.scale, tx: viewW / 2 - pointMm.x * v.scale, ty: viewH / 2 - pointMm.y * v.scale };
}

export interface SnapOptions {
  /** Distance to the hoop's centre lines within which a coordinate becomes 0. */
  readonly axisMagnetMm?: number;
  readonly grid?: boolean;
  readonly gridStepMm?: number;
}

function snapCoordinate(value: number, o: SnapOptions): number {
  if (Math.abs(value) <= (o.axisMagnetMm ?? 0.5)) return 0;
  if (o.grid) {
    const step = o.gridStepMm ?? 1;
    return Math.round(value / step) * step;
  }
  return value;
}

export const snapPoint = (p: Point, o: SnapOptions = {}): Point => ({ x: snapCoordinate(p.x, o), y: snapCoordinate(p.y, o) });

/** The delta that brings origin + delta to its snapped point. */
export function snapDelta(delta: Point, origin: Point, o: SnapOptions = {}): Point {
  const s = snapPoint({ x: origin.x + delta.x, y: origin.y + delta.y }, o);
  return { x: s.x - origin.x, y: s.y - origin.y };
}

/** `to` moved onto the nearest 45-degree direction from `from`, at the same distance. */
export function snapAngle45(from: Point, to: Point): Point {
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  const d = Math.hypot(dx, dy);
  if (d === 0) return to;
  const a = Math.round(Math.atan2(dy, dx) / (Math.PI / 4)) * (Math.PI / 4);
  return { x: from.x + d * Math.cos(a), y: from.y + d * Math.sin(a) };
}

const quarters = (q: number) => ((Math.trunc(q) % 4) + 4) % 4;

/** (x, y) turned by q quarter turns: (-y, x), (-x, -y), (y, -x) for q = 1, 2, 3. */
export function rotateQuarter(p: Point, q: number): Point {
  switch (quarters(q)) {
    case 1:
      return { x: -p.y, y: p.x };
    case 2:
      return { x: -p.x, y: -p.y };
    case 3:
      return { x: p.y, y: -p.x };
    default:
      return { x: p.x, y: p.y };
  }
}

export const rotatedSize = (w: number, h: number, q: number): { w: number; h: number } => (quarters(q) % 2 === 1 ? { w: h, h: w } : { w, h });

/**
 * A window point in pixels of the unturned stage that a frame of `w` x `h`
 * at (`left`, `top`) shows turned by `q` quarter turns about its centre.
 */
export function frameToStage(client: Point, frame: { left: number; top: number; w: number; h: number }, q: number): Point {
  const s = rotateQuarter({ x: client.x - frame.left - frame.w / 2, y: client.y - frame.top - frame.h / 2 }, q);
  const stage = rotatedSize(frame.w, frame.h, q);
  return { x: s.x + stage.w / 2, y: s.y + stage.h / 2 };
}
