// @vitest-environment happy-dom
// The dialogs that ask for a name give their field the focus at once, also on
// a touch-first screen, where other dialogs keep the on-screen keyboard away.
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, expect, it, vi } from 'vitest';
import ConfirmDialog from './ConfirmDialog.svelte';
import NameNudgeDialog from './NameNudgeDialog.svelte';
import SaveAsDialog from './SaveAsDialog.svelte';

vi.mock('../../platform/platform', async (original) => ({ ...(await original<object>()), isTouchPrimary: () => true }));

let shown: Record<string, unknown> | null = null;
afterEach(() => {
  if (shown) unmount(shown);
  shown = null;
  document.body.replaceChildren();
});

it.each([
  ['the name question', NameNudgeDialog, { onApply: () => {}, onSkip: () => {} }, '[data-testid="nudge-name"]'],
  ['Save as', SaveAsDialog, { initialName: 'Rose', extension: '.kiv', onCancel: () => {}, onConfirm: () => {} }, '[data-testid="save-as-name"]'],
  ['a confirmation', ConfirmDialog, { title: 'T', body: 'B', confirmLabel: 'Go', onConfirm: () => {}, onCancel: () => {} }, '[role="dialog"]'],
])('%s on a touch-first screen focuses its field, or the dialog itself', (_, Dialog, props, focused) => {
  shown = mount(Dialog as never, { target: document.body, props });
  flushSync();
  expect(document.activeElement).toBe(document.querySelector(focused));
});
