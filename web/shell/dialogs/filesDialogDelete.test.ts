// @vitest-environment happy-dom
// Deleting a file from "My files" closes whatever tab shows it.
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';

const file = { name: 'rose.tessal', path: '/home/u/Documents/rose.tessal', size: 2048, modified: 0 };
vi.mock('../../platform/bridge', async (original) => ({
  ...(await original<object>()),
  listDocuments: async () => [file],
  readDocumentPreview: async () => null,
  deleteKnownFile: vi.fn(async () => true),
}));
const { default: FilesDialog } = await import('./FilesDialog.svelte');
const { stitchFileStore } = await import('../../stores/stitchFile/stitchFileStore');

let mounted: Record<string, unknown> | null = null;
afterEach(() => {
  if (mounted) unmount(mounted);
  mounted = null;
  document.body.replaceChildren();
});

// The row's delete button first, then the confirmation's, which opens above it.
const lastDangerButton = () => [...document.querySelectorAll<HTMLButtonElement>('button.btn-danger')].at(-1)!;

describe('Files dialog', () => {
  it('closes the stitch-file tab of a deleted file', async () => {
    const stitches = stitchFileStore();
    const kept = stitches.openDoc({ name: 'other.tessal', sourceFormat: 'dst', blocks: [], palette: [] }, undefined, '/home/u/Documents/other.tessal');
    stitches.openDoc({ name: 'rose.tessal', sourceFormat: 'dst', blocks: [], palette: [] }, undefined, file.path);
    mounted = mount(FilesDialog, { target: document.body, props: { onClose: () => {} } });
    await vi.waitFor(() => expect(document.body.textContent).toContain('rose.tessal'));
    lastDangerButton().click();
    flushSync();
    lastDangerButton().click();
    await vi.waitFor(() => expect(stitches.get().tabs).toEqual([kept]));
  });
});
