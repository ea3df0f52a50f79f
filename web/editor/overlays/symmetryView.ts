// What the symmetry overlay reads from the tab: the tab's axis, whether its
// angle handle shows, and the wedge of a sector for the joined-mode shading;
// the axis an axis field's draft previews; and deleting an axis with
// everything the tab showed of it.
import type { SymmetryAxis } from '../../document/model';
import type { ProjectState } from '../../stores/project/projectState';
import type { ProjectStore } from '../../stores/project/projectStore';
import type { SymmetryView, ViewState } from '../view/viewState';
import type { Point } from '../view/viewport';

/** The tab's axis: the one its symmetry view names, else the project's first. */
export function tabAxis(axes: Readonly<Record<string, SymmetryAxis>> | undefined, sym: SymmetryView | undefined): SymmetryAxis | undefined {
  const all = Object.values(axes ?? {});
  return (sym?.axisId ? axes?.[sym.axisId] : undefined) ?? all[0];
}

/** The angle handle shows for the selected axis while no object or image is selected. */
export const angleHandleShown = (state: Pick<ProjectState, 'selection' | 'imageSelected'>, sym: SymmetryView | undefined, axisId: string): boolean =>
  !!sym?.selected && sym.axisId === axisId && state.selection.length === 0 && !state.imageSelected;

export type AxisField = 'count' | 'angleDeg' | 'x' | 'y';

/** The axis as a field's value would leave it: the count whole, the centre moved along one coordinate. */
export function axisWithField(axis: SymmetryAxis, field: AxisField, value: number): SymmetryAxis {
  if (field === 'count') return { ...axis, count: Math.round(value) };
  if (field === 'angleDeg') return { ...axis, angleDeg: value };
  return { ...axis, center: field === 'x' ? { x: value, y: axis.center.y } : { x: axis.center.x, y: value } };
}

/** The two edge directions (radians, design y down) of sector k: from angleDeg + k·180/count to the next line. */
export function sectorEdges(axis: Pick<SymmetryAxis, 'angleDeg' | 'count'>, sector: number): [number, number] {
  const step = 180 / axis.count;
  const a = ((axis.angleDeg + sector * step) * Math.PI) / 180;
  return [a, a + (step * Math.PI) / 180];
}

/** The sector as a closed polygon reaching `reach` millimetres out (a wedge, or a half-plane's square for one line). */
export function sectorPolygon(axis: Pick<SymmetryAxis, 'center' | 'angleDeg' | 'count'>, sector: number, reach: number): Point[] {
  const [a, b] = sectorEdges(axis, sector);
  const c = axis.center;
  const steps = Math.max(2, Math.ceil((b - a) / (Math.PI / 8)));
  const pts: Point[] = [c];
  for (let i = 0; i <= steps; i++) {
    const t = a + ((b - a) * i) / steps;
    pts.push({ x: c.x + Math.cos(t) * reach, y: c.y + Math.sin(t) * reach });
  }
  return pts;
}

/** Deletes the axis and what the tab showed of it: its symmetry view (no axis, drawing off), an axis draft and the mirrored preview. */
export function deleteAxis(
  store: Pick<ProjectStore, 'get' | 'deleteSymmetryAxis'>,
  view: Pick<ViewState, 'setSymmetryView' | 'setSymmetryAxisDraft' | 'setSymmetryPreview'>,
  axisId: string,
): void {
  store.deleteSymmetryAxis(axisId);
  view.setSymmetryView(store.get().activeTabId, { axisId: null, selected: false, enabled: false, joined: false, sector: undefined });
  view.setSymmetryAxisDraft(null);
  view.setSymmetryPreview(null);
}
