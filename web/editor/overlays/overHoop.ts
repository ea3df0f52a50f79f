// Which visible objects reach more than 0.05 mm beyond the hoop: they get a
// warning box, and the hoop outline turns to the warning colour.
import type { Project } from '../../document/model';
import { hasBounds, pathBounds, type Bounds } from '../../document/paths/paths';

export function overHoopObjects(project: Pick<Project, 'objects' | 'hoop'>): { id: string; b: Bounds }[] {
  const w = project.hoop.widthMm / 2 + 0.05,
    h = project.hoop.heightMm / 2 + 0.05;
  return project.objects
    .filter((o) => o.visible)
    .map((o) => ({ id: o.id, b: pathBounds(o.path) }))
    .filter(({ b }) => hasBounds(b) && (b.minX < -w || b.maxX > w || b.minY < -h || b.maxY > h));
}
