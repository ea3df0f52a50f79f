// The one dialog the frame shows at a time, by kind: any part of the page asks
// for a dialog here, and the frame's dialog host shows it.
//
//   openDialog({ kind: 'settings' });
//   closeDialog();
import type { RedworkRequest } from './redwork/redworkDialog';
import { writable } from 'svelte/store';

export type DialogRequest =
  | { readonly kind: 'image'; readonly file: File; readonly target: 'project' | 'stitch' }
  | ({ readonly kind: 'redwork' } & RedworkRequest)
  | { readonly kind: 'importResult'; readonly title: string; readonly result: { count: number; colors: number; warnings: readonly string[] } }
  | {
      readonly kind:
        'hoop' | 'text' | 'shortcuts' | 'handoff' | 'about' | 'settings' | 'grid' | 'testMatrix' | 'files' | 'worksheet' | 'stitchWorksheet' | 'help';
    };

export type DialogKind = DialogRequest['kind'];

const store = writable<DialogRequest | null>(null);
export const dialogRequest = { subscribe: store.subscribe };

export const openDialog = (request: DialogRequest) => store.set(request);
export const closeDialog = () => store.set(null);
