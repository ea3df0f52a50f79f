// The select tool's manual multi-hoop frames: while the multi-hoop view shows
// hand-placed frames, a press on a frame's outline drags the frame (its
// corner snapped like any dragged point) and the release commits one
// `updateManualHoop`.
import type { ManualHoop, Point, Project } from '../../../document/model';
import { snapDelta, toScreen, type Viewport } from '../../view/viewport';
import type { EditorHost } from '../host';
import type { ToolPointer } from '../toolTypes';

const EDGE_PX = 6;

/** The frames the stage shows: the project's hand-placed ones while the multi-hoop view is on in manual mode. */
export const shownFrames = (project: Pick<Project, 'multiHoopMode' | 'manualHoops'>, multiHoopView: boolean): readonly ManualHoop[] =>
  multiHoopView && project.multiHoopMode === 'manual' ? (project.manualHoops ?? []) : [];

/** Whether a stage point lies on a frame's outline (within 6 px). */
export function onFrameEdge(f: ManualHoop, v: Viewport, px: Point): boolean {
  const a = toScreen(v, { x: f.x, y: f.y }),
    b = toScreen(v, { x: f.x + f.w, y: f.y + f.h });
  const inX = px.x >= a.x - EDGE_PX && px.x <= b.x + EDGE_PX,
    inY = px.y >= a.y - EDGE_PX && px.y <= b.y + EDGE_PX;
  const nearX = Math.abs(px.x - a.x) <= EDGE_PX || Math.abs(px.x - b.x) <= EDGE_PX;
  const nearY = Math.abs(px.y - a.y) <= EDGE_PX || Math.abs(px.y - b.y) <= EDGE_PX;
  return (nearX && inY) || (nearY && inX);
}

export class HoopDrag {
  private drag: { index: number; start: ManualHoop; from: Point; draft: ManualHoop } | null = null;

  constructor(private readonly host: EditorHost) {}

  press(e: ToolPointer): boolean {
    const frames = shownFrames(this.host.store.get().project, this.host.view().multiHoop.enabled);
    const v = this.host.view().viewport;
    for (let index = frames.length - 1; index >= 0; index--) {
      if (!onFrameEdge(frames[index]!, v, e.px)) continue;
      this.drag = { index, start: frames[index]!, from: e.mm, draft: frames[index]! };
      return true;
    }
    return false;
  }

  update(e: ToolPointer): void {
    const d = this.drag;
    if (!d) return;
    let delta = { x: e.mm.x - d.from.x, y: e.mm.y - d.from.y };
    if (this.host.view().snapEnabled) delta = snapDelta(delta, { x: d.start.x, y: d.start.y });
    d.draft = { ...d.start, x: d.start.x + delta.x, y: d.start.y + delta.y };
    this.host.overlay.patch({ hoopFrame: { index: d.index, frame: d.draft } });
  }

  commit(): void {
    const d = this.drag;
    this.cancel();
    if (d && (this.host.store.get().project.manualHoops ?? [])[d.index] === d.start) this.host.store.updateManualHoop(d.index, d.draft);
  }

  cancel(): void {
    if (!this.drag) return;
    this.drag = null;
    this.host.overlay.patch({ hoopFrame: null });
  }

  get active(): boolean {
    return this.drag !== null;
  }
}
