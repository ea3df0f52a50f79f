// @vitest-environment happy-dom
import { flushSync, mount, unmount } from 'svelte';
import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import NumberField from './NumberField.svelte';
import { mountNumberPad, numericEntry } from './numericEntry';

let field: Record<string, unknown> | null = null;
let unmountPad: (() => void) | null = null;
beforeEach(() => {
  vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue('Mozilla/5.0 (Linux; Android 14) AppleWebKit');
});
afterEach(() => {
  if (field) unmount(field);
  unmountPad?.();
  field = unmountPad = null;
  vi.restoreAllMocks();
  document.body.replaceChildren();
});

function render(withPad: boolean, min = 0) {
  if (withPad) unmountPad = mountNumberPad();
  const onCommit = vi.fn();
  field = mount(NumberField, { target: document.body, props: { value: 1, min, max: 3, step: 0.1, onCommit } });
  flushSync();
  return { input: document.querySelector('input')!, onCommit };
}
function type(input: HTMLInputElement, text: string) {
  input.value = text;
  input.dispatchEvent(new Event('input', { bubbles: true }));
  flushSync();
}

describe('the number field with the tablet keypad', () => {
  it('is read-only and hands the keypad its entry on focus; the done key commits, clamped', () => {
    const { input, onCommit } = render(true, -5);
    expect([input.readOnly, input.inputMode]).toEqual([true, 'none']);
    input.focus();
    const entry = get(numericEntry)!;
    expect([entry.input, entry.signed]).toEqual([input, true]);
    type(input, '7');
    entry.end();
    expect(onCommit).toHaveBeenCalledWith(3);
    expect(get(numericEntry)).toBeNull();
  });

  it('keeps the value when the keypad cancels', () => {
    const { input, onCommit } = render(true);
    input.focus();
    type(input, '2');
    get(numericEntry)!.cancel();
    expect([onCommit.mock.calls.length, get(numericEntry)]).toEqual([0, null]);
  });

  it('stays a typed field when no keypad is mounted', () => {
    const { input } = render(false);
    input.focus();
    expect([input.readOnly, get(numericEntry)]).toEqual([false, null]);
  });
});
