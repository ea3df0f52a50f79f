// The select tool's background-image gestures: a press inside the image
// moves it (its left, centre and right, top, middle and bottom snapping to
// the hoop's edges and centre within 6 px unless Alt), its scale handles
// resize it about the opposite handle keeping the aspect ratio (at least
// 5 mm a side, the pointer taken back through the image's rotation), and
// its rotation handle 18 px above turns it in 15 degree steps unless Alt.
// The image is previewed as a draft; the release commits one `updateImage`.
import type { BackgroundImage, Point } from '../../../document/model';
import { snapDelta, toScreen, type Viewport } from '../../view/viewport';
import { pxToMm, type EditorHost } from '../host';
import type { ToolPointer } from '../toolTypes';
import { HANDLE_HALF_PX, HANDLE_HALF_TOUCH_PX, HANDLES, oppositeOf, type HandleName } from './selectionFrame';

export const IMAGE_ROTATE_OFFSET_PX = 18;
export const MIN_IMAGE_MM = 5;
const SNAP_PX = 6;

type Frame = Pick<BackgroundImage, 'xMm' | 'yMm' | 'widthMm' | 'heightMm' | 'rotationDeg'>;

const centreOf = (f: Frame): Point => ({ x: f.xMm + f.widthMm / 2, y: f.yMm + f.heightMm / 2 });
const turn = (p: Point, c: Point, deg: number): Point => {
  const r = (deg * Math.PI) / 180,
    cos = Math.cos(r),
    sin = Math.sin(r);
  return { x: c.x + (p.x - c.x) * cos - (p.y - c.y) * sin, y: c.y + (p.x - c.x) * sin + (p.y - c.y) * cos };
};

/** A handle of the image in design millimetres: on its unturned box, then turned with it. */
export function imageHandle(f: Frame, h: HandleName): Point {
  const x = h.includes('w') ? f.xMm : h.includes('e') ? f.xMm + f.widthMm : f.xMm + f.widthMm / 2;
  const y = h.includes('n') ? f.yMm : h.includes('s') ? f.yMm + f.heightMm : f.yMm + f.heightMm / 2;
  return turn({ x, y }, centreOf(f), f.rotationDeg ?? 0);
}

/** The rotation handle in stage pixels: 18 px beyond the top edge's middle, along the image's up. */
export function imageRotateHandlePx(f: Frame, v: Viewport): Point {
  const top = toScreen(v, imageHandle(f, 'n'));
  const r = ((f.rotationDeg ?? 0) * Math.PI) / 180;
  return { x: top.x + Math.sin(r) * IMAGE_ROTATE_OFFSET_PX, y: top.y - Math.cos(r) * IMAGE_ROTATE_OFFSET_PX };
}

/** Whether a design point lies on the image (its turned box). */
export function insideImage(f: Frame, p: Point): boolean {
  const q = turn(p, centreOf(f), -(f.rotationDeg ?? 0));
  return q.x >= f.xMm && q.x <= f.xMm + f.widthMm && q.y >= f.yMm && q.y <= f.yMm + f.heightMm;
}

/** The move's delta with the image's edges and centre pulled onto the hoop's edges and centre lines within `tol`. */
export function snapImageMove(f: Frame, d: Point, hoop: { widthMm: number; heightMm: number }, tol: number): Point {
  const axis = (lo: number, size: number, half: number) => {
    const targets = [-half, 0, half];
    let best: number | null = null;
    for (const edge of [lo, lo + size / 2, lo + size])
      for (const t of targets) if (Math.abs(t - edge) <= tol && (best === null || Math.abs(t - edge) < Math.abs(best))) best = t - edge;
    return best ?? 0;
  };
  return { x: d.x + axis(f.xMm + d.x, f.widthMm, hoop.widthMm / 2), y: d.y + axis(f.yMm + d.y, f.heightMm, hoop.heightMm / 2) };
}

/** The image after dragging handle `h` to `pointer`: aspect kept by the larger change, at least 5 mm, the opposite handle fixed. */
export function scaledImage(f: Frame, h: HandleName, pointer: Point): Frame {
  const rot = f.rotationDeg ?? 0;
  const c = centreOf(f);
  const local = turn(pointer, c, -rot);
  const anchorH = oppositeOf(h);
  const ax = anchorH.includes('w') ? f.xMm : anchorH.includes('e') ? f.xMm + f.widthMm : c.x;
  const ay = anchorH.includes('n') ? f.yMm : anchorH.includes('s') ? f.yMm + f.heightMm : c.y;
  const aspect = f.widthMm / f.heightMm;
  const horizontal = h.includes('e') || h.includes('w');
  const vertical = h.includes('n') || h.includes('s');
  const wFromX = horizontal ? Math.abs(local.x - ax) : 0;
  const hFromY = vertical ? Math.abs(local.y - ay) : 0;
  let w: number;
  if (horizontal && vertical) w = Math.max(wFromX, hFromY * aspect);
  else w = horizontal ? wFromX : hFromY * aspect;
  w = Math.max(w, MIN_IMAGE_MM, MIN_IMAGE_MM * aspect);
  const hh = w / aspect;
  // The new box in the image's own frame, the anchor fixed; edge handles keep the other axis centred.
  const x = anchorH.includes('w') ? ax : anchorH.includes('e') ? ax - w : c.x - w / 2;
  const y = anchorH.includes('n') ? ay : anchorH.includes('s') ? ay - hh : c.y - hh / 2;
  // Its centre, turned back into the design: the anchor stays where it was on the page.
  const nc = turn({ x: x + w / 2, y: y + hh / 2 }, c, rot);
  return { ...f, xMm: nc.x - w / 2, yMm: nc.y - hh / 2, widthMm: w, heightMm: hh };
}

/** The rotation after dragging the rotation handle: start plus the pointer's turn, 15-degree steps unless Alt, in 0..360. */
export function rotatedImage(startDeg: number, centre: Point, from: Point, to: Point, free: boolean): number {
  let deg = startDeg + ((Math.atan2(to.y - centre.y, to.x - centre.x) - Math.atan2(from.y - centre.y, from.x - centre.x)) * 180) / Math.PI;
  if (!free) deg = Math.round(deg / 15) * 15;
  return Math.round((((deg % 360) + 360) % 360) * 1e6) / 1e6;
}

type Kind = 'move' | 'scale' | 'rotate';

export class ImageDrag {
  private drag: { kind: Kind; handle: HandleName | null; start: BackgroundImage; from: Point; draft: BackgroundImage } | null = null;

  constructor(private readonly host: EditorHost) {}

  private image(): BackgroundImage | null {
    const img = this.host.store.get().project.image;
    return img && img.visible ? img : null;
  }

  /** A press on a handle of the selected image; answers the drag state, or null. */
  pressHandle(e: ToolPointer): string | null {
    const img = this.image();
    if (!img || img.locked || !this.host.store.get().imageSelected) return null;
    const v = this.host.view().viewport;
    const half = (e.pointerType === 'touch' ? HANDLE_HALF_TOUCH_PX : HANDLE_HALF_PX) + 2;
    const r = imageRotateHandlePx(img, v);
    if (Math.hypot(e.px.x - r.x, e.px.y - r.y) <= half * 1.15) return this.begin('rotate', null, img, e);
    for (const h of HANDLES) {
      const s = toScreen(v, imageHandle(img, h));
      if (Math.abs(e.px.x - s.x) <= half && Math.abs(e.px.y - s.y) <= half) return this.begin('scale', h, img, e);
    }
    return null;
  }

  /** A press on the image itself: a move (selecting it), or null when the press misses it; a locked image answers "banding". */
  pressImage(e: ToolPointer): string | null {
    const img = this.image();
    if (!img || !insideImage(img, e.mm)) return null;
    if (img.locked) return 'banding';
    this.host.store.selectImage();
    return this.begin('move', null, img, e);
  }

  private begin(kind: Kind, handle: HandleName | null, img: BackgroundImage, e: ToolPointer): string {
    this.drag = { kind, handle, start: img, from: e.mm, draft: img };
    return 'imageDragging';
  }

  update(e: ToolPointer): void {
    const d = this.drag;
    if (!d) return;
    const { start } = d;
    if (d.kind === 'move') {
      let delta = { x: e.mm.x - d.from.x, y: e.mm.y - d.from.y };
      const view = this.host.view();
      if (view.snapEnabled) {
        delta = snapDelta(delta, { x: start.xMm, y: start.yMm });
        if (!e.alt) delta = snapImageMove(start, delta, this.host.store.get().project.hoop, pxToMm(this.host, SNAP_PX));
      }
      d.draft = { ...start, xMm: start.xMm + delta.x, yMm: start.yMm + delta.y };
    } else if (d.kind === 'scale') {
      d.draft = { ...start, ...scaledImage(start, d.handle!, e.mm) };
    } else {
      d.draft = { ...start, rotationDeg: rotatedImage(start.rotationDeg ?? 0, centreOf(start), d.from, e.mm, e.alt) };
    }
    this.host.overlay.patch({ image: d.draft });
  }

  commit(): void {
    const d = this.drag;
    this.drag = null;
    this.host.overlay.patch({ image: null });
    if (!d || this.host.store.get().project.image !== d.start) return;
    const { draft, start } = d;
    if (d.kind === 'move') this.host.store.updateImage({ xMm: draft.xMm, yMm: draft.yMm });
    else if (d.kind === 'scale') this.host.store.updateImage({ xMm: draft.xMm, yMm: draft.yMm, widthMm: draft.widthMm, heightMm: draft.heightMm });
    else if ((draft.rotationDeg ?? 0) !== (start.rotationDeg ?? 0)) this.host.store.updateImage({ rotationDeg: draft.rotationDeg });
  }

  cancel(): void {
    if (!this.drag) return;
    this.drag = null;
    this.host.overlay.patch({ image: null });
  }

  get active(): boolean {
    return this.drag !== null;
  }
}
