// @vitest-environment happy-dom
// The palette panel, the template manager and the colour picker, mounted as a
// user meets them: removing a colour in use asks for its replacement, a
// refused palette says why, a palette saved as a template is listed with its
// count and removed again, and the picker's hex field confirms, reverts and
// remembers, also when opened from a colour button.
import { flushSync, mount, unmount, type Component } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PaletteEntry } from '../../document/model';
import { MemoryStorage } from '../../platform/testing/memoryStorage';
import ColorButton from './ColorButton.svelte';
import ColorPicker from './ColorPicker.svelte';
import PalettePanel from './PalettePanel.svelte';
import type { PaletteTarget } from './paletteEdits';
import { loadTemplates, saveTemplates } from './paletteTemplates';
import { recentColors } from './recentColors';
import TemplateManager from './TemplateManager.svelte';
import { stitchFileStore } from '../../stores/stitchFile/stitchFileStore';

let mounted: Record<string, unknown> | null = null;
beforeEach(() => {
  Object.assign(globalThis, { localStorage: new MemoryStorage() });
});
afterEach(() => {
  if (mounted) unmount(mounted);
  mounted = null;
  document.body.replaceChildren();
  delete (globalThis as { localStorage?: Storage }).localStorage;
});

function show<P extends Record<string, unknown>>(component: Component<P>, props: P) {
  mounted = mount(component as Component<never>, { target: document.body, props: props as never });
  flushSync();
}
const $ = <T extends Element = HTMLElement>(css: string) => document.querySelector<T>(css);
const all = <T extends Element = HTMLElement>(css: string) => [...document.querySelectorAll<T>(css)];
const button = (text: string, within: ParentNode = document) =>
  [...within.querySelectorAll<HTMLButtonElement>('button')].find((b) => b.textContent?.trim() === text)!;
function press(el: HTMLElement) {
  el.click();
  flushSync();
}
function type(input: HTMLInputElement, value: string) {
  input.value = value;
  input.dispatchEvent(new Event('input', { bubbles: true }));
  flushSync();
}

const red: PaletteEntry = { id: 'red', hex: '#cc2222', name: 'Red' };
const blue: PaletteEntry = { id: 'blue', hex: '#2244cc', name: 'Blue' };
const green: PaletteEntry = { id: 'green', hex: '#22aa44', name: 'Green' };

describe('the palette panel', () => {
  function target(apply: PaletteTarget['apply']): PaletteTarget {
    return { palette: [red, blue, green], used: new Set(['red']), apply };
  }
  const row = (name: string) => all('[data-testid="palette-row"]').find((r) => r.textContent?.includes(name))!;

  it('removes an unused colour at once and asks for a replacement before removing one in use', () => {
    const apply = vi.fn<PaletteTarget['apply']>();
    show(PalettePanel, { mode: 'stitch', target: target(apply) });
    expect(all('[data-testid="palette-row"]').map((r) => [r.querySelector('.name')!.textContent, !!r.querySelector('.used')])).toEqual([
      ['Red', true],
      ['Blue', false],
      ['Green', false],
    ]);
    press(button('Remove', row('Blue')));
    expect(apply).toHaveBeenLastCalledWith([red, green], {});
    press(button('Remove', row('Red')));
    expect(apply).toHaveBeenCalledTimes(1);
    expect($<HTMLButtonElement>('[data-testid="replace-apply"]')!.disabled).toBe(true);
    press($<HTMLButtonElement>('button[aria-label="Green"]')!);
    press($<HTMLButtonElement>('[data-testid="replace-apply"]')!);
    expect(apply).toHaveBeenLastCalledWith([blue, green], { red: 'green' });
  });

  it('says in the panel why a new palette was refused, and clears that with the next change', () => {
    let refuse = true;
    show(PalettePanel, {
      mode: 'stitch',
      target: target(() => {
        if (refuse) throw new Error('used colour needs replacement');
      }),
    });
    press(button('Remove', row('Blue')));
    expect($('[data-testid="palette-refusal"]')?.textContent).toBe('The palette could not be changed. (used colour needs replacement)');
    refuse = false;
    press(button('Remove', row('Green')));
    expect($('[data-testid="palette-refusal"]')).toBeNull();
  });
});

describe('the template manager', () => {
  it('saves the palette as a named template, lists it with its colour count and removes it', () => {
    show(TemplateManager, { mode: 'project', palette: [red, blue, green], onAppend: () => {} });
    expect($('[data-testid="template-manager"]')!.textContent).toContain('No templates yet.');
    press($<HTMLButtonElement>('[data-testid="template-save-palette"]')!);
    const save = $<HTMLButtonElement>('[data-testid="template-save"]')!;
    expect(save.disabled).toBe(true);
    const name = $<HTMLInputElement>('[data-testid="template-name"]')!;
    type(name, '   ');
    expect(save.disabled).toBe(true);
    type(name, 'Spring');
    press(save);
    expect(loadTemplates().map((t) => [t.name, t.colors.map((c) => c.hex)])).toEqual([['Spring', ['#cc2222', '#2244cc', '#22aa44']]]);
    expect(all('[data-testid="template-row"]').map((r) => [r.querySelector('.tname')!.textContent, r.querySelectorAll('.swatch').length])).toEqual([
      ['Spring', 3],
    ]);
    expect($('[data-testid="template-row"]')!.textContent).toContain('3 colours');
    // The project palette's menu has no "append"; removing empties the list.
    press($<HTMLButtonElement>('[data-testid="template-row"] [aria-haspopup="menu"]')!);
    expect(all('[role="menuitem"]').map((b) => b.textContent?.trim())).toEqual(['Edit template', 'Remove']);
    press(button('Remove', $('[role="menu"]')!));
    expect([loadTemplates(), all('[data-testid="template-row"]').length]).toEqual([[], 0]);
  });

  it('opens its actions menu on the first entry, and closes it on a press outside or on Escape', () => {
    saveTemplates([{ id: 't1', name: 'Sea', colors: [blue] }]);
    show(TemplateManager, { mode: 'defaults', palette: [red], onAppend: () => {} });
    const menuButton = () => $<HTMLButtonElement>('[data-testid="template-row"] [aria-haspopup="menu"]')!;
    press(menuButton());
    expect(document.activeElement?.textContent?.trim()).toBe('Edit template');
    document.body.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
    flushSync();
    expect($('[role="menu"]')).toBeNull();
    press(menuButton());
    $('[role="menu"]')!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    flushSync();
    expect([$('[role="menu"]'), document.activeElement]).toEqual([null, menuButton()]);
  });
});

describe('the colour picker', () => {
  function open(initial: string) {
    const anchor = document.createElement('button');
    document.body.append(anchor);
    const onConfirm = vi.fn<(hex: string) => void>();
    const onCancel = vi.fn();
    show(ColorPicker, { anchor, initial, confirmLabel: 'Use', onConfirm, onCancel });
    return { onConfirm, onCancel, hex: $<HTMLInputElement>('[data-testid="color-hex"]')! };
  }

  it('confirms a typed colour with Enter and keeps it first among the recent colours', () => {
    const { onConfirm, hex } = open('#123456');
    expect(hex.value).toBe('#123456');
    type(hex, '#A0B0C0');
    hex.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    flushSync();
    expect(onConfirm).toHaveBeenCalledWith('#a0b0c0');
    expect(recentColors(undefined)[0]).toBe('#a0b0c0');
  });

  it("offers a stitch file's own recent colours while its tab is active", () => {
    const files = stitchFileStore();
    files.openDoc({ name: 'rose.dst', sourceFormat: 'dst', blocks: [], palette: [], recentColors: ['#abcdef', '#010203'] });
    flushSync();
    open('#123456');
    expect(all('.recent-swatch').map((b) => b.title)).toEqual(['#abcdef', '#010203']);
    files.setActive(null);
  });

  it('puts back the last good colour when the hex field is left holding no colour, and starts from the fallback for a bad one', () => {
    const { hex } = open('not a colour');
    expect(hex.value).toBe('#3366cc');
    type(hex, '#00ff00');
    type(hex, 'zz');
    hex.dispatchEvent(new FocusEvent('blur'));
    flushSync();
    expect(hex.value).toBe('#00ff00');
  });

  it('closes on Escape and on a press outside it', () => {
    const { onCancel } = open('#123456');
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    expect(onCancel).toHaveBeenCalledTimes(1);
    document.body.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
    expect(onCancel).toHaveBeenCalledTimes(2);
    $('[data-testid="color-picker"]')!.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
    expect(onCancel).toHaveBeenCalledTimes(2);
  });

  it('opens from a colour button and hands the confirmed colour to it', () => {
    const onChange = vi.fn<(hex: string) => void>();
    show(ColorButton, { value: '#d7a5c9', label: 'Fabric', onChange });
    press($<HTMLButtonElement>('button[aria-label="Fabric"]')!);
    const hex = $<HTMLInputElement>('[data-testid="color-hex"]')!;
    expect(hex.value).toBe('#d7a5c9');
    type(hex, '#112233');
    press($<HTMLButtonElement>('[data-testid="color-confirm"]')!);
    expect([onChange.mock.calls, $('[data-testid="color-picker"]')]).toEqual([[['#112233']], null]);
  });
});
