// The knife: a stroke (after 4 px) collects points at least 4 px apart;
// holding still for 450 ms straightens it from its first to the current
// point, and two clicks without dragging make a straight cut too. The
// release cuts one object (the topmost selected one the stroke divides, else
// the topmost one) in one undo step. With the knife path armed, a click on an
// object cuts everything that object's path crosses instead.
import type { Point } from '../../../document/model';
import { knifeCut, knifePathCut } from '../../../document/booleans';
import { objectAt, outlineHitPx } from '../hitTest';
import { flashHint, pxToMm, type EditorHost } from '../host';
import type { ToolPointer } from '../toolTypes';

export const KNIFE_DRAG_PX = 4;
export const KNIFE_SPACING_PX = 4;
export const KNIFE_HOLD_MS = 450;
const NEED_CROSS_MS = 1600;
const KNIFE_PATH_MS = 1800;

export class KnifeContext {
  private press: ToolPointer | null = null;
  points: Point[] = [];
  straight = false;
  private hold: ReturnType<typeof setTimeout> | null = null;
  private last: Point | null = null;

  constructor(readonly host: EditorHost) {}

  /** Whether the press was taken by an armed knife path. */
  knifePathAt(e: ToolPointer): boolean {
    if (!this.host.view().pendingKnifePath) return false;
    const { project } = this.host.store.get();
    const cutter = objectAt(project, e.mm, pxToMm(this.host, outlineHitPx(e.pointerType)));
    if (!cutter) return true;
    const out = knifePathCut(project.objects, cutter.id);
    if (out.edits) this.host.store.applyObjectEdits(out.edits);
    const key = out.cutCount === 0 ? 'editor.knifePath.noCut' : out.cutCount === 1 ? 'editor.knifePath.doneOne' : 'editor.knifePath.doneMany';
    flashHint(this.host, { key, values: { n: out.cutCount }, at: e.mm }, KNIFE_PATH_MS);
    return true;
  }

  begin(e: ToolPointer): void {
    this.press = e;
    this.points = [e.mm];
    this.straight = false;
    this.host.setBusy(true);
  }

  pastDrag(e: ToolPointer): boolean {
    return !!this.press && Math.hypot(e.px.x - this.press.px.x, e.px.y - this.press.px.y) > KNIFE_DRAG_PX;
  }

  /** Adds the point when 4 px from the last; restarts the hold timer. */
  extend(e: ToolPointer): void {
    this.last = e.mm;
    if (this.straight) this.points = [this.points[0]!, e.mm];
    else {
      const prev = this.points[this.points.length - 1]!;
      if (Math.hypot(e.mm.x - prev.x, e.mm.y - prev.y) >= pxToMm(this.host, KNIFE_SPACING_PX)) this.points.push(e.mm);
      this.armHold();
    }
    this.show();
  }

  private armHold(): void {
    if (this.hold) clearTimeout(this.hold);
    this.hold = setTimeout(() => {
      this.hold = null;
      if (!this.press || !this.last) return;
      this.straight = true;
      this.points = [this.points[0]!, this.last];
      this.show();
      this.host.overlay.patch({ hint: { key: 'knife.straight', at: this.last } });
    }, KNIFE_HOLD_MS);
  }

  /** The rubber line of a two-click cut, from the first click to the pointer. */
  rubber(e: ToolPointer): void {
    this.points = [this.points[0]!, e.mm];
    this.show();
  }

  private show(): void {
    this.host.overlay.patch({ knife: [...this.points] });
  }

  /** Cuts with the stroke so far (plus `end`); "knife.needCross" when nothing is divided. */
  cut(end: ToolPointer): void {
    const stroke = this.straight || this.points.length === 1 ? [this.points[0]!, end.mm] : [...this.points, end.mm];
    this.end();
    const { project, selection } = this.host.store.get();
    const out = knifeCut(project.objects, selection, stroke);
    if (out.status === 'ok') this.host.store.applyObjectEdits(out.edits!);
    else flashHint(this.host, { key: 'knife.needCross', at: end.mm }, NEED_CROSS_MS);
  }

  end(): void {
    if (this.hold) clearTimeout(this.hold);
    this.hold = null;
    this.press = null;
    this.last = null;
    this.host.overlay.patch({ knife: null, hint: null });
    this.host.setBusy(false);
  }
}
