// The select tool's multi-hoop grid seams: dragging a seam (by its handle at
// either end, or by the line where no object lies under it) moves the whole
// grid along the seam's axis, within the shift the grid allows; registration
// marks lying on a seam move along. The release commits the new offset and
// the marks' move as one undo step.
import type { Point } from '../../../document/model';
import { boundsCenter, hasBounds, pathBounds } from '../../../document/paths/paths';
import { gridOffsetOf, gridSeams, seamHandles, SEAM_SNAP_MM, stageFrames, type Seam } from '../../overlays/hoopFrames';
import { toScreen, type Viewport } from '../../view/viewport';
import type { EditorHost } from '../host';
import type { ToolPointer } from '../toolTypes';

/** Hit radius of a seam handle, and half the hit width of a seam line. */
const HANDLE_PX = 8;
const HANDLE_TOUCH_PX = 12;
const LINE_PX = 6;

const onHandle = (s: Seam, v: Viewport, px: Point, r: number) =>
  seamHandles(s).some((h) => {
    const p = toScreen(v, h);
    return Math.hypot(p.x - px.x, p.y - px.y) <= r;
  });

function onLine(s: Seam, v: Viewport, px: Point): boolean {
  const [a, b] = seamHandles(s).map((h) => toScreen(v, h)) as [Point, Point];
  if (s.axis === 'x') return Math.abs(px.x - a.x) <= LINE_PX && px.y >= Math.min(a.y, b.y) && px.y <= Math.max(a.y, b.y);
  return Math.abs(px.y - a.y) <= LINE_PX && px.x >= Math.min(a.x, b.x) && px.x <= Math.max(a.x, b.x);
}

interface Drag {
  readonly axis: 'x' | 'y';
  readonly from: Point;
  readonly start: Point;
  readonly limit: number;
  readonly marks: readonly string[];
  shift: Point;
}

export class SeamDrag {
  private drag: Drag | null = null;

  constructor(private readonly host: EditorHost) {}

  /** The seams of the grid the stage shows (none in manual mode or for a one-frame grid). */
  seams(): Seam[] {
    const shown = stageFrames(this.host.store.get().project, this.host.view().multiHoop);
    return shown?.mode === 'grid' ? gridSeams(shown.frames) : [];
  }

  /** Starts a drag on a seam's handle or, with `line`, on its line; answers whether one started. */
  press(e: ToolPointer, line: boolean): boolean {
    const project = this.host.store.get().project;
    const shown = stageFrames(project, this.host.view().multiHoop);
    if (shown?.mode !== 'grid') return false;
    const seams = gridSeams(shown.frames);
    const v = this.host.view().viewport;
    const r = e.pointerType === 'touch' ? HANDLE_TOUCH_PX : HANDLE_PX;
    const seam = seams.find((s) => onHandle(s, v, e.px, r)) ?? (line ? seams.find((s) => onLine(s, v, e.px)) : undefined);
    if (!seam) return false;
    const axis = seam.axis;
    const along = seams.filter((s) => s.axis === axis);
    const marks = project.objects
      .filter((o) => o.registration && !o.locked)
      .filter((o) => {
        const b = pathBounds(o.path);
        return hasBounds(b) && along.some((s) => Math.abs(boundsCenter(b)[axis] - s.at) <= SEAM_SNAP_MM);
      })
      .map((o) => o.id);
    // A stored offset beyond what the design now allows moves the grid only as far as the limit.
    const limit = shown.limit[axis],
      stored = gridOffsetOf(project);
    const start = { ...stored, [axis]: Math.min(limit, Math.max(-limit, stored[axis])) };
    this.drag = { axis, from: e.mm, start, limit, marks, shift: { x: 0, y: 0 } };
    this.host.overlay.patch({ hoopGrid: { shift: this.drag.shift, marks } });
    return true;
  }

  update(e: ToolPointer): void {
    const d = this.drag;
    if (!d) return;
    const want = d.start[d.axis] + e.mm[d.axis] - d.from[d.axis];
    const next = Math.min(d.limit, Math.max(-d.limit, want));
    d.shift = d.axis === 'x' ? { x: next - d.start.x, y: 0 } : { x: 0, y: next - d.start.y };
    this.host.overlay.patch({ hoopGrid: { shift: d.shift, marks: d.marks } });
  }

  commit(): void {
    const d = this.drag;
    this.cancel();
    if (!d || (d.shift.x === 0 && d.shift.y === 0)) return;
    this.host.store.moveMultiHoopGrid({ x: d.start.x + d.shift.x, y: d.start.y + d.shift.y }, d.shift, d.marks);
  }

  cancel(): void {
    if (!this.drag) return;
    this.drag = null;
    this.host.overlay.patch({ hoopGrid: null });
  }
}
