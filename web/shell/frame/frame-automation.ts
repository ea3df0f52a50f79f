// A hook for the end-to-end tests: the page offers `tessalineFrame`, which
// opens a dialog of the frame by its kind (the Files dialog, for one, has
// no menu entry on the desktop) and times the design preview. Start-up loads this module only when
// WebDriver controls the page.
//
//   tessalineFrame.openDialog('files');
//   tessalineFrame.previewMs(project, 5);   // the median time of the 256-pixel preview
import type { Project } from '../../document/model';
import { projectPreview } from '../../document/previews';
import { openDialog, type DialogKind } from './dialogRequests';

/** The median time of `runs` 256-pixel previews of the project, and whether one was drawn. */
function previewMs(project: Project, runs: number) {
  const times: number[] = [];
  let drawn = false;
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    drawn = projectPreview(project.objects, project.palette) !== null;
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return { median: times[Math.floor(times.length / 2)], drawn };
}

export function installFrameAutomation(): void {
  Object.assign(globalThis, {
    tessalineFrame: { openDialog: (kind: DialogKind) => openDialog({ kind } as Parameters<typeof openDialog>[0]), previewMs },
  });
}
