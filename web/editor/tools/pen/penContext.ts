// The pen's draft: anchors placed click by click (a drag past 4 px turns the
// new anchor smooth, its handles mirrored through it), with a history of its
// own, one checkpoint per anchor, which the undo router uses while the draft
// exists. A press on the first anchor of a draft with three or more closes
// it; Enter finishes it open. In a joined sector, a path whose ends lie
// outside the sector finishes closed along its edge.
import type { Anchor, Path, Point } from '../../../document/model';
import { snapPoint } from '../../view/viewport';
import { pxToMm, type EditorHost } from '../host';
import { clampToSector } from '../../../engine/joinedSymmetry';
import { closePathAlongSector, insideSector } from '../../../document/symmetry/sectorDrawing';
import { activeJoinedSector, addDrawn, drawnObject } from '../newObjects';
import type { ToolPointer } from '../toolTypes';
import { setDraftHistory, type DraftHistory } from '../undoRouter';

export const PEN_CLOSE_PX = 8;
export const PEN_DRAG_PX = 4;

const corner = (p: Point): Anchor => ({ p, hIn: null, hOut: null, smooth: false });

export class PenContext implements DraftHistory {
  /** Checkpoints: the anchors after each placed anchor; `at` is the current one. */
  private history: (readonly Anchor[])[] = [];
  private at = -1;
  private press: ToolPointer | null = null;
  private pointer: Point | null = null;

  constructor(readonly host: EditorHost) {}

  get anchors(): readonly Anchor[] {
    return this.history[this.at] ?? [];
  }

  canUndo = () => this.at >= 0;
  canRedo = () => this.at < this.history.length - 1;
  undo(): void {
    if (this.at < 0) return;
    this.at--;
    if (this.at < 0) this.drop();
    else this.show();
  }
  redo(): void {
    if (!this.canRedo()) return;
    this.at++;
    this.show();
  }

  /** The placed point: snapped, and in a joined sector pulled onto its edge within 6 px (points outside stay, so the path can close along the edge). */
  private snap(p: Point): Point {
    const q = this.host.view().snapEnabled ? snapPoint(p) : p;
    const joined = activeJoinedSector(this.host);
    return joined && insideSector(joined.axis, joined.sector, q) ? clampToSector(joined.axis, joined.sector, q, pxToMm(this.host, 6)) : q;
  }
  private checkpoint(anchors: readonly Anchor[]): void {
    this.history = [...this.history.slice(0, this.at + 1), anchors];
    this.at = this.history.length - 1;
    setDraftHistory(this);
    this.host.setBusy(true);
    this.show();
  }
  private replaceCurrent(anchors: readonly Anchor[]): void {
    this.history = [...this.history.slice(0, this.at), anchors];
    this.show();
  }

  /** A press: closes on the first anchor (three or more), else places a corner anchor. Answers whether the draft closed. */
  pressAt(e: ToolPointer): boolean {
    const a = this.anchors;
    const first = a[0];
    if (first && a.length >= 3) {
      const s = this.host.view().viewport;
      const d = Math.hypot((first.p.x - e.mm.x) * s.scale, (first.p.y - e.mm.y) * s.scale);
      if (d <= (e.pointerType === 'touch' ? 12 : PEN_CLOSE_PX)) {
        this.finish(true);
        return true;
      }
    }
    this.press = e;
    this.checkpoint([...a, corner(this.snap(e.mm))]);
    return false;
  }

  /** While pressed: a drag past 4 px makes the new anchor smooth, outgoing handle at the pointer. */
  dragTo(e: ToolPointer): void {
    if (!this.press) return;
    if (Math.hypot(e.px.x - this.press.px.x, e.px.y - this.press.px.y) <= PEN_DRAG_PX) return;
    const a = this.anchors;
    const last = a[a.length - 1]!;
    const out = e.mm;
    const inn = { x: 2 * last.p.x - out.x, y: 2 * last.p.y - out.y };
    this.replaceCurrent([...a.slice(0, -1), { p: last.p, hIn: inn, hOut: out, smooth: true }]);
  }

  release(): void {
    this.press = null;
  }

  hover(e: ToolPointer): void {
    this.pointer = e.mm;
    this.show();
  }

  private path(closed: boolean): Path {
    return { subpaths: [{ anchors: this.anchors, closed }] };
  }
  private show(): void {
    const a = this.anchors;
    const last = a[a.length - 1];
    this.host.overlay.patch({ pen: a.length ? { path: this.path(false), rubber: last && this.pointer && !this.press ? [last.p, this.pointer] : null } : null });
  }

  /** Adds the draft as a path (two anchors or more; three when closed) and returns to the select tool. */
  finish(closed: boolean): boolean {
    const a = this.anchors;
    if (a.length < (closed ? 3 : 2)) return false;
    const joined = activeJoinedSector(this.host);
    const path = joined && !closed ? closePathAlongSector(this.path(false), joined.axis, joined.sector) : this.path(closed);
    this.drop();
    addDrawn(this.host, [drawnObject(this.host, 'path', path)]);
    this.host.store.setTool('select');
    return true;
  }

  /** Forgets the draft (Escape, a tool or tab change). */
  drop(): void {
    this.history = [];
    this.at = -1;
    this.press = null;
    this.pointer = null;
    setDraftHistory(null);
    this.host.overlay.clear();
    this.host.setBusy(false);
  }
}
