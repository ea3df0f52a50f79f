// The select tool's symmetry axis gestures: dragging an axis's centre or
// angle handle previews the axis as a draft (the overlay draws it) and the
// release commits one `editSymmetryAxis`; Escape or undo during the drag
// drops the draft. A press on an axis line selects the axis.
import type { Point, SymmetryAxis } from '../../../document/model';
import { angleHandleShown } from '../../overlays/symmetryView';
import { axisHandleAt, axisSnapIndex, draggedAngle, onAxisLine, type AxisHandle } from '../../overlays/axisHandles';
import { nodeSnapRadius, type NodeSnapIndex } from '../../view/nodeSnapIndex';
import { setDraftHistory } from '../undoRouter';
import type { EditorHost } from '../host';
import type { ToolPointer } from '../toolTypes';

interface Drag {
  readonly axis: SymmetryAxis;
  readonly handle: AxisHandle;
  readonly from: Point;
  readonly snap: NodeSnapIndex | null;
  draft: SymmetryAxis;
}

export class AxisDrag {
  private drag: Drag | null = null;

  constructor(private readonly host: EditorHost) {}

  private axes(): SymmetryAxis[] {
    return Object.values(this.host.store.get().project.symmetryAxes ?? {}).filter((a) => a.visible);
  }

  /** Starts a handle drag under the press; answers whether one started. */
  pressHandle(e: ToolPointer): boolean {
    const state = this.host.store.get();
    const view = this.host.view();
    const sym = view.symmetryByTab[state.activeTabId];
    for (const axis of this.axes().reverse()) {
      if (axis.locked) continue;
      const handle = axisHandleAt(axis, view.viewport, e.px, e.pointerType === 'touch', angleHandleShown(state, sym, axis.id));
      if (!handle) continue;
      const snap = handle === 'center' && view.snapEnabled ? axisSnapIndex(state.project, axis.id) : null;
      this.drag = { axis, handle, from: e.mm, snap, draft: axis };
      this.host.setBusy(true);
      setDraftHistory({ canUndo: () => true, canRedo: () => false, undo: () => this.cancel(), redo: () => undefined });
      return true;
    }
    return false;
  }

  /** Selects the axis whose line is under the press; answers whether one was. */
  pressLine(e: ToolPointer): boolean {
    const view = this.host.view();
    const axis = this.axes()
      .reverse()
      .find((a) => onAxisLine(a, view.viewport, e.px));
    if (!axis) return false;
    const tab = this.host.store.get().activeTabId;
    this.host.store.setSelection([]);
    this.host.setSymmetry(tab, { axisId: axis.id, selected: true });
    return true;
  }

  update(e: ToolPointer): void {
    const d = this.drag;
    if (!d) return;
    if (d.handle === 'angle') {
      d.draft = { ...d.axis, angleDeg: draggedAngle(d.axis.angleDeg, d.axis.center, d.from, e.mm, e.shift) };
    } else {
      let center = { x: d.axis.center.x + e.mm.x - d.from.x, y: d.axis.center.y + e.mm.y - d.from.y };
      const hit = d.snap && !e.alt ? d.snap.nearest(center, nodeSnapRadius(this.host.view().viewport.scale, e.pointerType === 'touch')) : null;
      if (hit) center = hit.p;
      this.host.overlay.patch({ snapRing: hit ? hit.p : null });
      d.draft = { ...d.axis, center };
    }
    this.host.setAxisDraft(d.draft);
  }

  commit(): void {
    const d = this.drag;
    this.end();
    if (!d || this.host.store.get().project.symmetryAxes?.[d.axis.id] !== d.axis) return;
    if (d.handle === 'angle' && d.draft.angleDeg !== d.axis.angleDeg) this.host.store.editSymmetryAxis(d.axis.id, { angleDeg: d.draft.angleDeg });
    if (d.handle === 'center' && (d.draft.center.x !== d.axis.center.x || d.draft.center.y !== d.axis.center.y)) {
      this.host.store.editSymmetryAxis(d.axis.id, { center: d.draft.center });
    }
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
    setDraftHistory(null);
    this.host.setAxisDraft(null);
    this.host.overlay.patch({ snapRing: null });
    this.host.setBusy(false);
  }
}
