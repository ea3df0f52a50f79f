// The select tool's in-the-hoop handles: on a selected, unlocked in-the-hoop
// object, an opening's centre handle slides it along its ring and its end
// handles stretch it from the other end; an attached part's handle moves its
// attachment to the nearest point of the outline. The drag previews its
// draft and the release commits one parameter edit, only when the object is
// still as it was at the press and the draft changed.
import type { DesignObject, Point } from '../../../document/model';
import type { IthParams } from '../../../document/model/params';
import { flattenPath } from '../../../engine/geometry';
import type { IthOpening } from '../../../engine/ith';
import { attachedParts, draggedAttachment, draggedOpening, isShownIthKind, openingGap, ringPointAt, type OpeningHandle } from '../../overlays/ithOverlay';
import { toScreen } from '../../view/viewport';
import type { EditorHost } from '../host';
import type { ToolPointer } from '../toolTypes';

const HIT_PX = 7;

interface Drag {
  readonly object: DesignObject;
  readonly params: IthParams;
  readonly index: number;
  /** An opening's handle, or an attachment's. */
  readonly handle: OpeningHandle | 'attachment';
  readonly ring: Point[];
  draft: IthParams;
}

export class IthDrag {
  private drag: Drag | null = null;

  constructor(private readonly host: EditorHost) {}

  /** A press on an opening handle of a selected in-the-hoop object; answers whether a drag started. */
  press(e: ToolPointer): boolean {
    const { project, selection } = this.host.store.get();
    const v = this.host.view().viewport;
    for (const o of project.objects) {
      if (!selection.includes(o.id) || o.locked || !o.visible || o.params.mode !== 'ith' || !isShownIthKind(o.params.kind)) continue;
      const params = o.params;
      const hit = (at: Point) => {
        const s = toScreen(v, at);
        return Math.hypot(s.x - e.px.x, s.y - e.px.y) <= (e.pointerType === 'touch' ? 12 : HIT_PX);
      };
      for (const { index, attachment } of attachedParts(params, project.objects)) {
        if (!hit(attachment.position)) continue;
        this.drag = { object: o, params, index, handle: 'attachment', ring: [], draft: params };
        this.host.setBusy(true);
        return true;
      }
      let rings: Point[][];
      try {
        rings = flattenPath(o.path, 0.1);
      } catch {
        continue;
      }
      const openings = params.openings as IthOpening[];
      for (const [index, op] of openings.entries()) {
        const ring = rings[op?.ring];
        const gap = ring ? openingGap(ring, op) : [];
        if (gap.length < 2) continue;
        const handles: [OpeningHandle, Point][] = [
          ['start', gap[0]!],
          ['end', gap[gap.length - 1]!],
          ['centre', ringPointAt(ring!, op.position)!],
        ];
        for (const [handle, at] of handles) {
          if (!hit(at)) continue;
          this.drag = { object: o, params, index, handle, ring: ring!, draft: params };
          this.host.setBusy(true);
          return true;
        }
      }
    }
    return false;
  }

  update(e: ToolPointer): void {
    const d = this.drag;
    if (!d) return;
    if (d.handle === 'attachment') {
      d.draft = draggedAttachment(d.params, d.index, d.object.path, e.mm);
      return this.host.overlay.patch({ ith: { id: d.object.id, params: d.draft } });
    }
    const openings = [...(d.params.openings as IthOpening[])];
    openings[d.index] = draggedOpening(d.ring, openings[d.index]!, d.handle, e.mm);
    d.draft = { ...d.params, openings };
    this.host.overlay.patch({ ith: { id: d.object.id, params: d.draft } });
  }

  commit(): void {
    const d = this.drag;
    this.end();
    if (!d || d.draft === d.params) return;
    const now = this.host.store.get().project.objects.find((o) => o.id === d.object.id);
    if (now?.params !== d.params || now.path !== d.object.path) return;
    this.host.store.updateParams(d.object.id, d.draft);
  }

  cancel(): void {
    this.end();
  }

  get active(): boolean {
    return this.drag !== null;
  }

  private end(): void {
    if (!this.drag) return;
    this.drag = null;
    this.host.overlay.patch({ ith: null });
    this.host.setBusy(false);
  }
}
