// New objects from the drawing tools: the numbered name ("Rectangle 3"), the
// colour (the freehand colour when the palette has it, else the first
// selected object's, else the first palette entry), the stitch defaults of the
// settings (closed paths fill, open paths running stitch) and the symmetry
// drawing mode they are added under.
import type { DesignObject, Path, SymmetryAxis } from '../../document/model';
import type { StitchParams } from '../../document/model/params';
import { deepCopy } from '../../document/projectRecords';
import { nextNumber } from '../../document/objectNames';
import { randomUuid } from '../../platform/uuid';
import { activeSector } from '../overlays/drawingMode';
import type { EditorHost } from './host';

export type DrawnKind = 'path' | 'line' | 'rect' | 'ellipse' | 'freehand';

export function drawnObject(host: EditorHost, kind: DrawnKind, path: Path, params?: StitchParams): DesignObject {
  const { project, selection } = host.store.get();
  const label = host.translate(`editor.shape.${kind}`);
  const n = nextNumber(
    project.objects.map((o) => o.name),
    label,
  );
  const freehand = host.view().freehandColorId;
  const first = project.objects.find((o) => selection.includes(o.id));
  const colorId = project.palette.some((p) => p.id === freehand) ? freehand! : (first?.colorId ?? project.palette[0]?.id ?? '');
  const closed = path.subpaths.some((s) => s.closed);
  const s = host.settings();
  return {
    id: randomUuid(),
    name: `${label} ${n}`,
    colorId,
    path,
    params: params ?? (deepCopy(closed ? s.fill : s.running) as unknown as StitchParams),
    visible: true,
    locked: false,
  };
}

/** Adds the drawn objects, under the tab's symmetry drawing mode when one is on. */
export function addDrawn(host: EditorHost, objects: readonly DesignObject[]): void {
  const state = host.store.get();
  const sym = host.view().symmetryByTab[state.activeTabId];
  if (sym?.enabled && sym.axisId) host.store.addObjects(objects, sym.axisId, sym.joined ? sym.sector : undefined);
  else host.store.addObjects(objects);
}

/** The tab's joined drawing sector with its axis, while joined drawing is on. */
export function activeJoinedSector(host: EditorHost): { axis: SymmetryAxis; sector: number } | null {
  const state = host.store.get();
  const sym = host.view().symmetryByTab[state.activeTabId];
  const axis = sym?.axisId ? state.project.symmetryAxes?.[sym.axisId] : undefined;
  const sector = activeSector(sym, axis);
  return axis && sector !== null ? { axis, sector } : null;
}
