// Opens the redwork dialog for the selected lines of a project, or for the
// selected live running blocks of a stitch-file tab.
import { canCreateRedwork } from '../../document/edits/redwork';
import { paletteFromBlocks } from '../../document/stitchFiles/stitchBlocks';
import { openDialog } from '../dialogRequests';
import type { ProjectStore } from '../../stores/project/projectStore';
import { liveBlockObjects } from '../../stores/stitchFile/stitchFileLive';
import type { StitchTab } from '../../stores/stitchFile/stitchFileCore';

/** Whether the selection can become redwork (the menu entry's state). */
export const canOpenRedwork = (store: Pick<ProjectStore, 'get'>) => canCreateRedwork(store.get().project.objects, store.get().selection);

export function openProjectRedwork(store: Pick<ProjectStore, 'get'>): void {
  const { project, selection } = store.get();
  const chosen = new Set(selection);
  const objects = project.objects.filter((o) => chosen.has(o.id));
  openDialog({ kind: 'redwork', target: 'project', document: project, ids: objects.map((o) => o.id), objects, palette: project.palette });
}

/** The selected live blocks of a stitch tab as redwork sources; null unless they can all become redwork. */
export function stitchRedworkRequest(
  tab: StitchTab,
): { document: object; ids: string[]; objects: ReturnType<typeof liveBlockObjects>; palette: ReturnType<typeof paletteFromBlocks> } | null {
  const chosen = new Set(tab.selectedIds);
  const blocks = tab.doc.blocks.filter((b) => chosen.has(b.id));
  if (blocks.length === 0 || blocks.some((b) => !b.source)) return null;
  const objects = liveBlockObjects(blocks);
  const ids = objects.map((o) => o.id);
  return canCreateRedwork(objects, ids) ? { document: tab.doc, ids, objects, palette: paletteFromBlocks(blocks) } : null;
}

export function openStitchRedwork(tab: StitchTab): void {
  const request = stitchRedworkRequest(tab);
  if (request) openDialog({ kind: 'redwork', target: 'stitch', ...request });
}
