// @vitest-environment happy-dom
// A number field, mounted in a context whose identity is the edited thing:
// a typed draft is committed on blur, but when the identity changes while the
// field still has the focus (the selection moved to another object), the
// draft is dropped and nothing is committed to the new object.
import { flushSync, mount, unmount } from 'svelte';
import { fromStore, writable } from 'svelte/store';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as field from './NumberField.svelte';

// The module script's exports, which plain tsc does not see in a .svelte file.
const { default: NumberField, NUMBER_FIELD_CONTEXT } = field as unknown as { default: typeof field.default; NUMBER_FIELD_CONTEXT: symbol };
type NumberFieldContext = { identity(): unknown; style(): 'scrub' | 'stepper' };

let mounted: Record<string, unknown> | null = null;
afterEach(() => {
  if (mounted) unmount(mounted);
  mounted = null;
  document.body.replaceChildren();
});

function show() {
  const selection = writable('a');
  const identity = fromStore(selection);
  const context: NumberFieldContext = { identity: () => identity.current, style: () => 'scrub' };
  const onCommit = vi.fn();
  mounted = mount(NumberField, {
    target: document.body,
    props: { value: 2, min: 0, max: 10, step: 0.1, onCommit },
    context: new Map([[NUMBER_FIELD_CONTEXT, context]]),
  });
  flushSync();
  const input = document.querySelector('input')!;
  input.focus();
  input.value = '5';
  input.dispatchEvent(new Event('input', { bubbles: true }));
  flushSync();
  return { selection, onCommit, input };
}

describe('a number field', () => {
  it('commits a typed draft on blur', () => {
    const { onCommit, input } = show();
    input.blur();
    flushSync();
    expect(onCommit).toHaveBeenCalledWith(5);
  });

  it('drops a typed draft when its identity changes while it has the focus', () => {
    const { selection, onCommit, input } = show();
    selection.set('b');
    flushSync();
    expect(input.value).toBe('2');
    input.blur();
    flushSync();
    expect(onCommit).not.toHaveBeenCalled();
  });
});
