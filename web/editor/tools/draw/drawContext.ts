// The line, rectangle, ellipse and shape tools' gesture: the start point is
// snapped, the end point too unless Shift; the preview follows the pointer,
// and the release adds the object (or, for a shape, its generator) and goes
// back to the select tool.
import type { Path, Point, ShapeGenerator } from '../../../document/model';
import type { StitchParams } from '../../../document/model/params';
import { deepCopy } from '../../../document/projectRecords';
import { generateShapePath, SHAPE_KINDS } from '../../../document/generators/shapes';
import { snapPoint } from '../../view/viewport';
import type { EditorHost } from '../host';
import { addDrawn, drawnObject } from '../newObjects';
import type { ToolPointer } from '../toolTypes';
import { gestureBox, gestureLine, keptBox } from './boxGeometry';

export type DrawKind = 'line' | 'rect' | 'ellipse' | 'shape';

const corner = (p: Point) => ({ p, hIn: null, hOut: null, smooth: false });

export class DrawContext {
  start: Point | null = null;

  constructor(
    readonly host: EditorHost,
    readonly kind: DrawKind,
  ) {}

  private snap(p: Point): Point {
    return this.host.view().snapEnabled ? snapPoint(p) : p;
  }
  private shapeId(): string {
    return this.kind === 'shape' ? this.host.view().shapeId : this.kind;
  }

  begin(e: ToolPointer): void {
    this.start = this.snap(e.mm);
    this.host.setBusy(true);
  }

  /** The path the gesture draws so far, and whether it is big enough to keep. */
  private outline(e: ToolPointer): { path: Path; kept: boolean } | null {
    if (!this.start) return null;
    const end = e.shift ? e.mm : this.snap(e.mm);
    if (this.kind === 'line') {
      const seg = gestureLine(this.start, end, e.shift);
      return seg ? { path: { subpaths: [{ closed: false, anchors: seg.map(corner) }] }, kept: true } : null;
    }
    const aspect = SHAPE_KINDS.find((k) => k.shape === this.shapeId())?.ratio ?? 1;
    const box = gestureBox(this.start, end, { shift: e.shift, alt: e.alt, aspect });
    if (!box) return null;
    return { path: generateShapePath(this.shapeId(), box, this.shapeDefaults()), kept: keptBox(box) };
  }
  private shapeDefaults(): Readonly<Record<string, number>> {
    return SHAPE_KINDS.find((k) => k.shape === this.shapeId())?.defaults ?? {};
  }

  preview(e: ToolPointer): void {
    this.host.overlay.patch({ draft: this.outline(e)?.path ?? null });
  }

  commit(e: ToolPointer): void {
    const drawn = this.outline(e);
    const start = this.start;
    this.end();
    if (!drawn?.kept || !start) return;
    if (this.kind === 'shape') this.commitShape(e);
    else addDrawn(this.host, [drawnObject(this.host, this.kind, drawn.path)]);
    this.host.store.setTool('select');
  }

  private commitShape(e: ToolPointer): void {
    const end = e.shift ? e.mm : this.snap(e.mm);
    const aspect = SHAPE_KINDS.find((k) => k.shape === this.shapeId())?.ratio ?? 1;
    const box = gestureBox(this.start ?? end, end, { shift: e.shift, alt: e.alt, aspect });
    if (!box) return;
    const shape = this.shapeId();
    const template = drawnObject(this.host, 'path', generateShapePath(shape, box, this.shapeDefaults()));
    const generator: ShapeGenerator = {
      kind: 'shape',
      shape,
      box,
      params: deepCopy(this.shapeDefaults()),
      colorId: template.colorId,
      stitch: template.params as StitchParams,
      name: this.host.translate(`shape.${shape}`),
    };
    const sym = this.host.view().symmetryByTab[this.host.store.get().activeTabId];
    if (sym?.enabled && sym.axisId) this.host.store.addShape(generator, sym.axisId, sym.joined ? sym.sector : undefined);
    else this.host.store.addShape(generator);
  }

  end(): void {
    this.host.overlay.clear();
    this.host.setBusy(false);
  }
}
