// The dialogs by kind, each dialog's code loaded on first use.
import type { Component } from 'svelte';
import type { DialogKind } from '../../editor/dialogRequests';

type DialogModule = { default: Component<any> };

/** Every dialog kind's loader. */
export const dialogLoaders: Record<DialogKind, () => Promise<DialogModule>> = {
  shortcuts: () => import('../dialogs/ShortcutsDialog.svelte'),
  about: () => import('../dialogs/AboutDialog.svelte'),
  hoop: () => import('../dialogs/HoopDialog.svelte'),
  settings: () => import('../dialogs/SettingsDialog.svelte'),
  testMatrix: () => import('../dialogs/TestMatrixDialog.svelte'),
  grid: () => import('../dialogs/GridDuplicateDialog.svelte'),
  files: () => import('../dialogs/FilesDialog.svelte'),
  handoff: () => import('../../handoff/HandoffDialog.svelte'),
  text: () => import('../../lettering/TextDialog.svelte'),
  redwork: () => import('../../editor/redwork/RedworkDialog.svelte'),
  importResult: () => import('../../import/ImportResultDialog.svelte'),
  image: () => import('../../import/ImageImportDialog.svelte'),
  worksheet: () => import('../../editor/worksheet/WorksheetDialog.svelte'),
  stitchWorksheet: () => import('../../editor/worksheet/StitchWorksheetDialog.svelte'),
  // The manual inside the main window, where its own window cannot open; the frame shows it in place of everything.
  help: () => import('../../manual/HelpView.svelte'),
};
