// Opens the redwork dialog for the project's selected lines.
import { canCreateRedwork } from '../../document/edits/redwork';
import { openDialog } from '../../shell/frame/dialogRequests';
import type { ProjectStore } from '../../shell/projectStore';

/** Whether the selection can become redwork (the menu entry's state). */
export const canOpenRedwork = (store: Pick<ProjectStore, 'get'>) => canCreateRedwork(store.get().project.objects, store.get().selection);

export function openProjectRedwork(store: Pick<ProjectStore, 'get'>): void {
  const { project, selection } = store.get();
  const chosen = new Set(selection);
  const objects = project.objects.filter((o) => chosen.has(o.id));
  openDialog({ kind: 'redwork', target: 'project', document: project, ids: objects.map((o) => o.id), objects, palette: project.palette });
}
