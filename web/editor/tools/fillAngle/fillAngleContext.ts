// Fill-angle lines: with one selected unlocked fill, a drag (after 4 px) or
// two clicks add a direction line {start, end} to the fill's
// `fillAngleLines`; a press on an existing line's end point drags that end.
// Without a fill the tool says "fillAngle.needSelection", with several
// "fillAngle.singleOnly", each for 2.2 s.
import type { DesignObject, Point } from '../../../document/model';
import type { FillParams, StitchParams } from '../../../document/model/params';
import { flashHint, pxToMm, type EditorHost } from '../host';
import type { ToolPointer } from '../toolTypes';

export const FILL_ANGLE_DRAG_PX = 4;
const REFUSAL_MS = 2200;

type Line = { readonly start: Point; readonly end: Point };

export class FillAngleContext {
  private press: ToolPointer | null = null;
  private first: Point | null = null;
  /** The end point being dragged: line index and which end. */
  private dragging: { index: number; end: 'start' | 'end' } | null = null;

  constructor(readonly host: EditorHost) {}

  /** The one selected unlocked fill, or the refusal key. */
  private target(): DesignObject | string {
    const { project, selection } = this.host.store.get();
    const fills = project.objects.filter((o) => selection.includes(o.id) && !o.locked && o.params.mode === 'fill');
    if (fills.length === 0) return 'fillAngle.needSelection';
    return fills.length > 1 ? 'fillAngle.singleOnly' : fills[0]!;
  }

  lines(): readonly Line[] {
    const t = this.target();
    return typeof t === 'string' ? [] : ((t.params as FillParams).fillAngleLines ?? []);
  }

  /** Routes a press; answers the next state. */
  pressAt(e: ToolPointer): string {
    const t = this.target();
    if (typeof t === 'string') {
      flashHint(this.host, { key: t, at: e.mm }, REFUSAL_MS);
      return 'idle';
    }
    const tol = pxToMm(this.host, e.pointerType === 'touch' ? 7 : 4) + pxToMm(this.host, 2);
    const lines = this.lines();
    for (let index = 0; index < lines.length; index++) {
      for (const end of ['start', 'end'] as const) {
        const p = lines[index]![end];
        if (Math.hypot(p.x - e.mm.x, p.y - e.mm.y) <= tol) {
          this.dragging = { index, end };
          this.press = e;
          return 'dragEnd';
        }
      }
    }
    this.press = e;
    this.host.setBusy(true);
    return 'drawing';
  }

  pastDrag(e: ToolPointer): boolean {
    return !!this.press && Math.hypot(e.px.x - this.press.px.x, e.px.y - this.press.px.y) > FILL_ANGLE_DRAG_PX;
  }

  preview(from: Point, to: Point): void {
    this.host.overlay.patch({ knife: null, guides: [{ a: from, b: to }] });
  }

  /** The drawing's start: the first click of a two-click line, or the press of a drag. */
  get start(): Point | null {
    return this.first ?? this.press?.mm ?? null;
  }

  rememberFirst(): void {
    this.first = this.press?.mm ?? null;
  }

  add(end: Point): void {
    const start = this.start;
    this.end();
    const t = this.target();
    if (!start || typeof t === 'string' || Math.hypot(end.x - start.x, end.y - start.y) < 0.5) return;
    this.write(t, [...this.lines(), { start, end }]);
  }

  dragTo(e: ToolPointer): void {
    const d = this.dragging;
    const line = d && this.lines()[d.index];
    if (!d || !line) return;
    const moved = { ...line, [d.end]: e.mm };
    this.preview(moved.start, moved.end);
  }

  commitDrag(e: ToolPointer): void {
    const d = this.dragging;
    const t = this.target();
    this.end();
    if (!d || typeof t === 'string') return;
    this.write(
      t,
      this.lines().map((l, i) => (i === d.index ? { ...l, [d.end]: e.mm } : l)),
    );
  }

  private write(fill: DesignObject, lines: readonly Line[]): void {
    this.host.store.updateParams(fill.id, { ...(fill.params as FillParams), fillAngleLines: lines } as StitchParams);
  }

  end(): void {
    this.press = null;
    this.first = null;
    this.dragging = null;
    this.host.overlay.patch({ guides: [] });
    this.host.setBusy(false);
  }
}
