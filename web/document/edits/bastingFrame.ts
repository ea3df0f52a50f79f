// The basting frame: a running-stitch rectangle 8 mm around the stitched
// design that holds the fabric to the stabiliser; it is always stitched first.
//
//   const placed = placeBastingFrame(project, 'Heftrahmen', defaultRunning);
import type { DesignObject, Project } from '../model';
import type { RunningParams, StitchParams } from '../model/params';
import { objectBounds, hasBounds } from '../paths/paths';
import { sameContent } from '../projectRecords';
import { randomUuid } from '../../platform/uuid';

const MARGIN_MM = 8;

export function placeBastingFrame(project: Project, name: string, defaultRunning: RunningParams): { project: Project; selection: string[] } | null {
  const stitched = project.objects.filter((o) => o.visible && o.params.mode !== 'none' && !o.registration && !o.bastingFrame);
  const b = objectBounds(stitched);
  if (stitched.length === 0 || !hasBounds(b)) return null;
  const corner = (x: number, y: number) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
  const [x0, y0, x1, y1] = [b.minX - MARGIN_MM, b.minY - MARGIN_MM, b.maxX + MARGIN_MM, b.maxY + MARGIN_MM];
  const path = { subpaths: [{ closed: true, anchors: [corner(x0, y0), corner(x1, y0), corner(x1, y1), corner(x0, y1)] }] };
  const existing = project.objects.find((o) => o.bastingFrame);
  const old = existing?.params.mode === 'running' ? existing.params : undefined;
  const params: StitchParams = {
    mode: 'running',
    basting: true,
    stitchLenMm: old?.stitchLenMm ?? defaultRunning.stitchLenMm,
    ...(old?.dynamicStrength !== undefined && { dynamicStrength: old.dynamicStrength }),
  };
  let frame: DesignObject;
  if (existing) {
    if (project.objects[0] === existing && !existing.groupId && !existing.genId && sameContent(existing.path, path) && sameContent(existing.params, params))
      return null;
    const { groupId: _g, genId: _n, ...rest } = existing;
    frame = { ...rest, path, params, bastingFrame: true };
  } else {
    frame = { id: randomUuid(), name, colorId: stitched[0]!.colorId, path, params, visible: true, locked: false, bastingFrame: true };
  }
  return { project: { ...project, objects: [frame, ...project.objects.filter((o) => o !== existing)] }, selection: [frame.id] };
}
