// The select tool's gesture logic: what a press picks (handle, object, the
// selection box or empty stage) and, for each drag kind, its preview while
// the pointer moves and its one commit on release.
import type { DesignObject, Point, Project } from '../../../document/model';
import { boundsCenter, hasBounds, pathBounds, rotation, scaling, translation, type Bounds } from '../../../document/paths/paths';
import { boundsOf, clampMoveToArea, transformable } from '../../../document/edits/transforms';
import { clickSelection, expandToGroups } from '../../../stores/project/projectStore';
import { rotateQuarter } from '../../view/viewport';
import { objectAt, outlineHitPx } from '../hitTest';
import { pxToMm, type EditorHost, type Guide, type SpacingMark } from '../host';
import { bandBetween } from '../dragState';
import type { ToolKey, ToolPointer } from '../toolTypes';
import { scaleFactors } from './scaleFactors';
import { handleAt, handlePoint, insideBounds, isCorner, oppositeOf, selectionFrame, type HandleName } from './selectionFrame';
import { grippedShape, gripValue, shapeGrips, showsGrips } from './shapeGrips';
import { nearestTarget, snapDirection, snapMove, snapTargets, snapToSeams, type SnapTargets } from './snapping';
import { shapeGeneratorPath } from '../../../document/generators/shapes';
import type { ShapeGenerator } from '../../../document/model';
import { AxisDrag } from './axisDrag';
import { ImageDrag } from './imageDrag';
import { IthDrag } from './ithDrag';
import { HoopDrag } from './hoopDrag';
import { SeamDrag } from './seamDrag';
import type { Seam } from '../../overlays/hoopFrames';

/** Pointer travel before a press on an object becomes a move. */
export const MOVE_THRESHOLD_PX = 5;
/** Pointer travel under which a band release counts as a click. */
export const BAND_CLICK_PX = 3;
/** Tolerance of smart guides and spacing snaps. */
export const SNAP_PX = 6;
export const NUDGE_MM = { plain: 0.5, shift: 5, alt: 0.1 };

/** Whether an object is made by a text or stitch-text generator. */
const isLettering = (project: Project, o: DesignObject): boolean => {
  const kind = o.genId ? project.generators?.[o.genId]?.kind : undefined;
  return kind === 'text' || kind === 'stitch-text';
};

const travel = (a: Point, b: Point) => Math.hypot(a.x - b.x, a.y - b.y);

interface MoveDrag {
  readonly ids: readonly string[];
  readonly box: Bounds;
  readonly targets: SnapTargets | null;
  /** Registration marks moved alone snap onto the grid's seams instead of the guides. */
  readonly seams: readonly Seam[] | null;
  delta: Point;
  copy: boolean;
}

interface ScaleDrag {
  readonly handle: HandleName;
  readonly box: Bounds;
  /** Pointer minus handle at the press. */
  readonly offset: Point;
  readonly targets: SnapTargets | null;
  last: { sx: number; sy: number; anchor: Point };
}

interface GripDrag {
  readonly genId: string;
  readonly generator: ShapeGenerator;
  readonly key: string;
  readonly label: string;
  value: number;
}

interface RotateDrag {
  readonly center: Point;
  readonly startAngle: number;
  last: number;
}

export class SelectContext {
  press: ToolPointer | null = null;
  /** The group member a press landed on, when the press kept its whole group selected. */
  pressedMember: string | null = null;
  moveDrag: MoveDrag | null = null;
  scaleDrag: ScaleDrag | null = null;
  rotateDrag: RotateDrag | null = null;
  gripDrag: GripDrag | null = null;
  readonly axis: AxisDrag;
  readonly image: ImageDrag;
  readonly ith: IthDrag;
  readonly hoop: HoopDrag;
  readonly seam: SeamDrag;

  constructor(readonly host: EditorHost) {
    this.axis = new AxisDrag(host);
    this.image = new ImageDrag(host);
    this.ith = new IthDrag(host);
    this.hoop = new HoopDrag(host);
    this.seam = new SeamDrag(host);
  }

  private get state() {
    return this.host.store.get();
  }
  /** The selection's frame, wider for a shape with grips (the more so for a finger). */
  selectionBounds(touch = false): Bounds | null {
    const { project, selection } = this.state;
    const b = boundsOf(project, selection);
    if (!hasBounds(b)) return null;
    const v = this.host.view();
    return selectionFrame(b, showsGrips(project, selection, v.shapeGripsLocked), v.viewport.scale, touch);
  }
  private tolMm(px = SNAP_PX): number {
    return pxToMm(this.host, px);
  }
  private targetsFor(ids: readonly string[], box: Bounds): SnapTargets | null {
    return this.host.view().snapEnabled ? snapTargets(this.state.project, new Set(ids), box) : null;
  }

  /** Routes a press; answers the next state. */
  pressAt(e: ToolPointer): string {
    this.press = e;
    this.pressedMember = null;
    const { project, selection } = this.state;
    const frame = this.selectionBounds(e.pointerType === 'touch');
    const handle = selection.length > 0 ? handleAt(frame, this.host.view().viewport, e.px, e.pointerType === 'touch') : null;
    if (this.axis.pressHandle(e)) return 'axisDragging';
    if (this.seam.press(e, false)) return 'seamDragging';
    if (this.ith.press(e)) return 'ithDragging';
    const imageHandle = this.image.pressHandle(e);
    if (imageHandle) return imageHandle;
    const grip = this.gripAt(e);
    if (grip) return grip;
    if (handle === 'rotate') return this.beginRotate(frame!, e);
    const selected = project.objects.filter((o) => selection.includes(o.id));
    if (handle && !selected.some((o) => o.stitchSource)) return this.beginScale(frame!, handle, e);
    const hit = objectAt(project, e.mm, this.tolMm(outlineHitPx(e.pointerType)));
    if (hit) {
      const group = clickSelection(this.state, hit.id, false);
      if (e.add) {
        const all = group.every((id) => selection.includes(id));
        this.host.store.setSelection(all ? selection.filter((id) => !group.includes(id)) : [...selection, ...group]);
        if (all) return 'idle';
      } else if (selection.includes(hit.id)) {
        if (group.length > 1 && group.every((id) => selection.includes(id))) this.pressedMember = hit.id;
      } else if (e.alt && selection.length > 0 && isLettering(project, hit)) {
        // Alt on lettering keeps the selection: the press moves (or with Alt copies) what is selected.
      } else {
        this.host.store.setSelection(e.alt ? [hit.id] : group);
        if (!e.alt && group.length > 1) this.pressedMember = hit.id;
      }
      return 'pointing';
    }
    if (insideBounds(frame, e.mm)) return 'pointing';
    if (this.axis.pressLine(e)) return 'idle';
    if (this.hoop.press(e)) return 'hoopMoving';
    if (this.seam.press(e, true)) return 'seamDragging';
    return this.image.pressImage(e) ?? 'banding';
  }

  /** The one selected, unlocked, visible shape generator whose grips show, with its id. */
  gripShape(): { genId: string; generator: ShapeGenerator } | null {
    return grippedShape(this.state.project, this.state.selection, this.host.view().shapeGripsLocked);
  }

  private gripAt(e: ToolPointer): string | null {
    const shape = this.gripShape();
    if (!shape) return null;
    const tol = this.tolMm(e.pointerType === 'touch' ? 12 : 8);
    let best: { key: string; label: string; d: number } | null = null;
    for (const g of shapeGrips(shape.generator)) {
      const d = Math.hypot(g.at.x - e.mm.x, g.at.y - e.mm.y);
      if (d <= tol && (!best || d < best.d)) best = { key: g.key, label: g.label, d };
    }
    if (!best) return null;
    this.gripDrag = { ...shape, key: best.key, label: best.label, value: shape.generator.params[best.key] ?? NaN };
    return 'shapeParam';
  }

  updateGrip(e: ToolPointer): void {
    const drag = this.gripDrag;
    if (!drag) return;
    const v = gripValue(drag.generator, drag.key, e.mm);
    if (v === null) return;
    drag.value = v;
    const degrees = drag.key === 'sweep' || drag.key === 'leftAngle' || drag.key === 'rightAngle';
    const shown = degrees ? `${Math.round(v)}°` : `${Math.round(v * 100)} %`;
    this.host.overlay.patch({
      draft: shapeGeneratorPath({ ...drag.generator, params: { ...drag.generator.params, [drag.key]: v } }),
      hint: { text: `${this.host.translate(drag.label)} ${shown}`, at: e.mm },
    });
  }

  commitGrip(): void {
    const drag = this.gripDrag;
    this.gripDrag = null;
    this.host.overlay.clear();
    if (drag && Number.isFinite(drag.value) && drag.value !== drag.generator.params[drag.key]) {
      this.host.store.editGenerator(drag.genId, { params: { ...drag.generator.params, [drag.key]: drag.value } });
    }
  }

  /** A release without a move: a pressed member of a whole group is selected alone. */
  click(): void {
    if (this.pressedMember) this.host.store.setSelection([this.pressedMember]);
  }

  pastMoveThreshold(e: ToolPointer): boolean {
    return !!this.press && travel(e.px, this.press.px) > MOVE_THRESHOLD_PX;
  }

  beginMove(): void {
    const { project, selection } = this.state;
    const ids = [...transformable(project, selection, 'move')];
    const box = boundsOf(project, ids);
    const moved = new Set(ids);
    const marksOnly = ids.length > 0 && project.objects.every((o) => !moved.has(o.id) || o.registration);
    const seams = marksOnly && this.host.view().snapEnabled ? this.seam.seams() : [];
    const targets = hasBounds(box) && seams.length === 0 ? this.targetsFor(ids, box) : null;
    this.moveDrag = { ids, box, targets, seams: seams.length > 0 ? seams : null, delta: { x: 0, y: 0 }, copy: false };
    this.host.setBusy(false);
  }

  updateMove(e: ToolPointer): void {
    const drag = this.moveDrag;
    if (!drag || !this.press || !hasBounds(drag.box)) return;
    let d = { x: e.mm.x - this.press.mm.x, y: e.mm.y - this.press.mm.y };
    const tol = this.tolMm();
    let guides: Guide[] = [];
    let spacing: SpacingMark[] = [];
    if (drag.seams) {
      const snapped = snapToSeams(boundsCenter(drag.box), d, drag.seams);
      d = snapped.d;
      guides = [...snapped.guides];
    } else if (drag.targets) {
      const snapped = snapMove(drag.box, d, drag.targets, tol);
      d = snapped.d;
      guides = [...snapped.guides];
      spacing = [...snapped.spacing];
      if (e.alt) {
        const along = snapDirection(d, tol);
        if (along) {
          d = along;
          const c = boundsCenter(drag.box);
          guides.push({ a: c, b: { x: c.x + d.x, y: c.y + d.y } });
        }
      }
    }
    const clamped = clampMoveToArea(this.state.project, drag.ids, d.x, d.y);
    const delta = { x: clamped.dx, y: clamped.dy };
    drag.delta = delta;
    drag.copy = e.alt;
    this.host.overlay.patch({ motion: { ids: drag.ids, matrix: translation(delta.x, delta.y), copy: e.alt }, guides, spacing });
  }

  commitMove(): void {
    const drag = this.moveDrag;
    this.moveDrag = null;
    this.host.overlay.clear();
    if (!drag) return;
    const { x, y } = drag.delta;
    if (x === 0 && y === 0) {
      this.click();
      return;
    }
    if (drag.copy) this.host.store.duplicateSelectionAt(x, y);
    else this.host.store.translateSelection(x, y);
  }

  updateBand(e: ToolPointer): void {
    if (!this.press) return;
    this.host.overlay.patch({ band: bandBetween(this.press.mm, e.mm) });
  }

  commitBand(e: ToolPointer): void {
    const press = this.press;
    this.host.overlay.clear();
    if (!press) return;
    const { project, selection } = this.state;
    if (travel(e.px, press.px) < BAND_CLICK_PX) {
      if (!e.add) this.host.store.setSelection([]);
      return;
    }
    const band = bandBetween(press.mm, e.mm);
    const touched = project.objects
      .filter((o) => o.visible && !o.locked)
      .filter((o) => {
        const b = pathBounds(o.path);
        return hasBounds(b) && b.minX <= band.maxX && b.maxX >= band.minX && b.minY <= band.maxY && b.maxY >= band.minY;
      })
      .map((o) => o.id);
    const picked = expandToGroups(this.state, touched);
    this.host.store.setSelection(e.add ? [...selection, ...picked] : picked);
  }

  private beginScale(box: Bounds, handle: HandleName, e: ToolPointer): string {
    const at = handlePoint(box, handle);
    const ids = [...transformable(this.state.project, this.state.selection, 'scale')];
    this.scaleDrag = {
      handle,
      box,
      offset: { x: e.mm.x - at.x, y: e.mm.y - at.y },
      targets: this.targetsFor(ids, box),
      last: { sx: 1, sy: 1, anchor: handlePoint(box, oppositeOf(handle)) },
    };
    return 'scaling';
  }

  updateScale(e: ToolPointer): void {
    const drag = this.scaleDrag;
    if (!drag) return;
    const { handle, box } = drag;
    const anchor = e.alt ? boundsCenter(box) : handlePoint(box, oppositeOf(handle));
    const at = handlePoint(box, handle);
    const pointer = { x: e.mm.x - drag.offset.x, y: e.mm.y - drag.offset.y };
    let { sx, sy } = scaleFactors(handle, anchor, at, pointer, e.shift);
    if (drag.targets && !e.alt) ({ sx, sy } = this.snapScale(drag, anchor, at, sx, sy, !isCorner(handle) || e.shift));
    drag.last = { sx, sy, anchor };
    const w = Math.abs((box.maxX - box.minX) * sx),
      h = Math.abs((box.maxY - box.minY) * sy);
    const ids = [...transformable(this.state.project, this.state.selection, 'scale')];
    this.host.overlay.patch({
      motion: { ids, matrix: scaling(sx, sy, anchor), copy: false },
      // The modifiers that change the scaling name themselves before the size.
      hint: {
        key: 'editor.sizeHint',
        values: { w: w.toFixed(1), h: h.toFixed(1) },
        prefixes: [...(e.shift ? ['editor.mod.free'] : []), ...(e.alt ? ['editor.mod.center'] : [])],
        at: e.mm,
      },
    });
  }

  /** The moving edge (proportionally: the closer of the two) pulled onto the nearest guide target. */
  private snapScale(drag: ScaleDrag, anchor: Point, at: Point, sx: number, sy: number, free: boolean): { sx: number; sy: number } {
    const tol = this.tolMm();
    const t = drag.targets!;
    const ex = at.x - anchor.x,
      ey = at.y - anchor.y;
    const fx = ex !== 0 && (drag.handle.includes('e') || drag.handle.includes('w')) ? nearestTarget(anchor.x + sx * ex, t.x, tol) : null;
    const fy = ey !== 0 && (drag.handle.includes('n') || drag.handle.includes('s')) ? nearestTarget(anchor.y + sy * ey, t.y, tol) : null;
    const nx = fx === null ? null : (fx - anchor.x) / ex;
    const ny = fy === null ? null : (fy - anchor.y) / ey;
    if (free) return { sx: nx ?? sx, sy: ny ?? sy };
    const dx = nx === null ? Infinity : Math.abs(fx! - (anchor.x + sx * ex));
    const dy = ny === null ? Infinity : Math.abs(fy! - (anchor.y + sy * ey));
    const f = dx <= dy ? nx : ny;
    return f === null || Math.abs(f) < 0.01 ? { sx, sy } : { sx: f, sy: f };
  }

  commitScale(): void {
    const drag = this.scaleDrag;
    this.scaleDrag = null;
    this.host.overlay.clear();
    if (!drag) return;
    const { sx, sy, anchor } = drag.last;
    if (sx !== 1 || sy !== 1) this.host.store.scaleSelection(sx, sy, anchor);
  }

  private beginRotate(box: Bounds, e: ToolPointer): string {
    const center = boundsCenter(box);
    this.rotateDrag = { center, startAngle: Math.atan2(e.mm.y - center.y, e.mm.x - center.x), last: 0 };
    return 'rotating';
  }

  updateRotate(e: ToolPointer): void {
    const drag = this.rotateDrag;
    if (!drag) return;
    let deg = ((Math.atan2(e.mm.y - drag.center.y, e.mm.x - drag.center.x) - drag.startAngle) * 180) / Math.PI;
    if (e.shift) deg = Math.round(deg / 15) * 15;
    deg = ((deg % 360) + 360) % 360;
    drag.last = deg;
    const ids = [...transformable(this.state.project, this.state.selection, 'rotate')];
    this.host.overlay.patch({ motion: { ids, matrix: rotation(deg, drag.center), copy: false }, hint: { text: `${Math.round(deg) % 360}°`, at: e.mm } });
  }

  commitRotate(): void {
    const drag = this.rotateDrag;
    this.rotateDrag = null;
    this.host.overlay.clear();
    if (drag && drag.last !== 0) this.host.store.rotateSelection(drag.last, drag.center);
  }

  cancel(): void {
    this.press = null;
    this.moveDrag = this.scaleDrag = this.rotateDrag = null;
    this.gripDrag = null;
    this.axis.cancel();
    this.image.cancel();
    this.ith.cancel();
    this.hoop.cancel();
    this.seam.cancel();
    this.host.overlay.clear();
  }

  /** Arrow keys nudge the selection by 0.5 mm (Shift 5 mm, Alt 0.1 mm) along the screen's directions. */
  nudge(k: ToolKey): boolean {
    const dirs: Record<string, Point> = { ArrowLeft: { x: -1, y: 0 }, ArrowRight: { x: 1, y: 0 }, ArrowUp: { x: 0, y: -1 }, ArrowDown: { x: 0, y: 1 } };
    const dir = dirs[k.key];
    if (!dir || this.state.selection.length === 0) return false;
    const step = k.shift ? NUDGE_MM.shift : k.alt ? NUDGE_MM.alt : NUDGE_MM.plain;
    const d = rotateQuarter({ x: dir.x * step, y: dir.y * step }, this.host.view().rotationQuarters);
    this.host.store.translateSelection(d.x, d.y);
    return true;
  }
}
