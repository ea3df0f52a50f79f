// @vitest-environment happy-dom
// The tablet number pad edits the focused field on the key press itself; the
// same key pressed again within 24 ms (a touch that also sent a pointer
// press) counts once, a later press counts again.
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, expect, it, vi } from 'vitest';
import { beginNumericEntry, leaveNumericEntry, type NumericEntry } from '../../editor/controls/numericEntry';
import NumberPad from './NumberPad.svelte';

vi.mock('../../platform/platform', async (original) => ({ ...(await original<object>()), isTablet: () => true }));
// What this DOM lacks and the webview has.
Object.assign(globalThis, { visualViewport: globalThis.visualViewport ?? null });
globalThis.ResizeObserver ??= class {
  observe() {}
  disconnect() {}
} as never;

let shown: Record<string, unknown> | null = null;
afterEach(() => {
  if (shown) unmount(shown);
  shown = null;
  document.body.replaceChildren();
});

it('counts a key pressed twice within 24 ms once, and again once the moment has passed', async () => {
  shown = mount(NumberPad, { target: document.body });
  const input = document.createElement('input');
  input.value = '12';
  document.body.append(input);
  const entry: NumericEntry = { input, signed: false, end: () => leaveNumericEntry(entry), cancel: () => leaveNumericEntry(entry) };
  beginNumericEntry(entry);
  flushSync();
  const five = [...document.querySelectorAll<HTMLButtonElement>('.numpad-key')].find((b) => b.textContent?.trim() === '5')!;
  const press = () => five.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, cancelable: true }));
  press(); // the whole text was selected: the key replaces it
  press();
  expect(input.value).toBe('5');
  await new Promise((r) => setTimeout(r, 40));
  press();
  expect(input.value).toBe('55');
  leaveNumericEntry(entry);
});
