// A hook for the end-to-end tests: the page offers `tessalineFrame`, which
// opens a dialog of the frame by its kind (the Files dialog, for one, has
// no menu entry on the desktop). Start-up loads this module only when
// WebDriver controls the page.
//
//   tessalineFrame.openDialog('files');
import { openDialog, type DialogKind } from './dialogRequests';

export function installFrameAutomation(): void {
  Object.assign(globalThis, {
    tessalineFrame: { openDialog: (kind: DialogKind) => openDialog({ kind } as Parameters<typeof openDialog>[0]) },
  });
}
