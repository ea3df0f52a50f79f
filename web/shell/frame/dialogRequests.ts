// The one dialog the frame shows at a time, by kind. Each dialog's code is
// loaded on first use; a kind whose dialog is not part of this build answers
// with the "not available" toast instead of opening nothing.
//
//   openDialog({ kind: 'settings' });
//   closeDialog();
import type { Component } from 'svelte';
import type { RedworkRequest } from '../../editor/redwork/redworkDialog';
import { writable } from 'svelte/store';

export type DialogRequest =
  | { readonly kind: 'image'; readonly file: File; readonly target: 'project' | 'stitch' }
  | ({ readonly kind: 'redwork' } & RedworkRequest)
  | { readonly kind: 'importResult'; readonly title: string; readonly result: { count: number; colors: number; warnings: readonly string[] } }
  | { readonly kind: 'hoop' | 'text' | 'shortcuts' | 'handoff' | 'about' | 'settings' | 'grid' | 'testMatrix' | 'files' | 'worksheet' | 'stitchWorksheet' | 'help' };

export type DialogKind = DialogRequest['kind'];

type DialogModule = { default: Component<any> };

/** The dialogs of this build by kind; the others are answered as unavailable. */
export const dialogLoaders: Partial<Record<DialogKind, () => Promise<DialogModule>>> = {
  shortcuts: () => import('../dialogs/ShortcutsDialog.svelte'),
  about: () => import('../dialogs/AboutDialog.svelte'),
  hoop: () => import('../dialogs/HoopDialog.svelte'),
  settings: () => import('../dialogs/SettingsDialog.svelte'),
  testMatrix: () => import('../dialogs/TestMatrixDialog.svelte'),
  grid: () => import('../dialogs/GridDuplicateDialog.svelte'),
  files: () => import('../dialogs/FilesDialog.svelte'),
  redwork: () => import('../../editor/redwork/RedworkDialog.svelte'),
  worksheet: () => import('../../editor/worksheet/WorksheetDialog.svelte'),
  stitchWorksheet: () => import('../../editor/worksheet/StitchWorksheetDialog.svelte'),
};

const store = writable<DialogRequest | null>(null);
export const dialogRequest = { subscribe: store.subscribe };

export const openDialog = (request: DialogRequest) => store.set(request);
export const closeDialog = () => store.set(null);
