// The symmetry axis's on-canvas handles: the centre disc (drag moves the
// centre, snapping to the axis's snap targets) and the angle handle 48 px out
// along the first line (drag turns the axis; Shift rounds to 22.5 degrees).
// A 10 px wide band along each line selects the axis with the select tool.
import type { DesignObject, Project, SymmetryAxis } from '../../document/model';
import { boundsCenter, hasBounds, pathBounds } from '../../document/paths/paths';
import { NodeSnapIndex, type SnapTarget } from '../view/nodeSnapIndex';
import { toScreen, type Point, type Viewport } from '../view/viewport';

export const CENTER_HANDLE_PX = 6;
export const ANGLE_HANDLE_PX = 5;
export const ANGLE_HANDLE_OUT_PX = 48;
/** Half the width of the transparent line that selects an axis. */
export const AXIS_LINE_HIT_PX = 5;

export type AxisHandle = 'center' | 'angle';

const rad = (deg: number) => (deg * Math.PI) / 180;

/** The angle handle's place in stage pixels. */
export function angleHandlePx(axis: Pick<SymmetryAxis, 'center' | 'angleDeg'>, v: Viewport): Point {
  const c = toScreen(v, axis.center);
  return { x: c.x + Math.cos(rad(axis.angleDeg)) * ANGLE_HANDLE_OUT_PX, y: c.y + Math.sin(rad(axis.angleDeg)) * ANGLE_HANDLE_OUT_PX };
}

/** The handle under a stage point: the angle handle only where it is shown. */
export function axisHandleAt(axis: SymmetryAxis, v: Viewport, px: Point, touch: boolean, angleShown: boolean): AxisHandle | null {
  const reach = touch ? 12 : 8;
  const near = (p: Point) => Math.hypot(p.x - px.x, p.y - px.y) <= reach;
  if (angleShown && near(angleHandlePx(axis, v))) return 'angle';
  return near(toScreen(v, axis.center)) ? 'center' : null;
}

/** Whether a stage point lies on one of the axis's lines (within 5 px). */
export function onAxisLine(axis: SymmetryAxis, v: Viewport, px: Point): boolean {
  const c = toScreen(v, axis.center);
  for (let k = 0; k < axis.count; k++) {
    const t = rad(axis.angleDeg + (k * 180) / axis.count);
    const d = Math.abs((px.x - c.x) * Math.sin(t) - (px.y - c.y) * Math.cos(t));
    if (d <= AXIS_LINE_HIT_PX) return true;
  }
  return false;
}

/**
 * What an axis centre snaps to: the hoop's centre, corners and edge midpoints,
 * the centres of the visible objects that are not its own mirrored copies
 * (those move with the centre), a visible image's centre, then the anchors.
 */
export function axisSnapIndex(project: Project, axisId: string): NodeSnapIndex {
  const w = project.hoop.widthMm / 2,
    h = project.hoop.heightMm / 2;
  const extras: SnapTarget[] = [];
  for (const x of [-w, 0, w]) for (const y of [-h, 0, h]) extras.push({ key: `hoop:${x}:${y}`, p: { x, y } });
  const copyOfAxis = (o: DesignObject) => !!o.symmetry && o.symmetry.variant !== 0 && project.symmetryLinks?.[o.symmetry.linkId]?.axisId === axisId;
  for (const o of project.objects) {
    const b = pathBounds(o.path);
    if (o.visible && !copyOfAxis(o) && hasBounds(b)) extras.push({ key: `center:${o.id}`, p: boundsCenter(b) });
  }
  const img = project.image;
  if (img?.visible) extras.push({ key: 'image', p: { x: img.xMm + img.widthMm / 2, y: img.yMm + img.heightMm / 2 } });
  return NodeSnapIndex.fromObjects(project.objects, extras, copyOfAxis);
}

/** The angle after a drag: the start angle plus the pointer's turn about the centre, Shift to 22.5 degrees, kept in 0..360. */
export function draggedAngle(startDeg: number, center: Point, from: Point, to: Point, shift: boolean): number {
  const turn = (Math.atan2(to.y - center.y, to.x - center.x) - Math.atan2(from.y - center.y, from.x - center.x)) * (180 / Math.PI);
  let deg = startDeg + turn;
  if (shift) deg = Math.round(deg / 22.5) * 22.5;
  deg = ((deg % 360) + 360) % 360;
  return Math.round(deg * 1e6) / 1e6;
}
