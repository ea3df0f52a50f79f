// @vitest-environment happy-dom
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MemoryStorage } from '../platform/testing/memoryStorage';
import { setLocale, translate } from '../platform/i18n';
import HelpView from './HelpView.svelte';
import { PLACE_KEY } from './readingPlace';

let mounted: Record<string, unknown> | null = null;
let storage: MemoryStorage;
beforeEach(() => {
  storage = new MemoryStorage();
  vi.stubGlobal('localStorage', storage);
  setLocale('de');
});
afterEach(() => {
  if (mounted) unmount(mounted);
  mounted = null;
  document.body.replaceChildren();
  vi.unstubAllGlobals();
});

async function render(props: Record<string, unknown> = {}) {
  mounted = mount(HelpView, { target: document.body, props });
  // Each language's chapters are a chunk of their own; on a loaded machine it takes a while.
  await vi.waitFor(() => expect(document.querySelector('[data-chapter-shown]')).not.toBeNull(), { timeout: 10_000 });
}
const shown = () => document.querySelector<HTMLElement>('[data-chapter-shown]')?.dataset.chapterShown ?? null;
function type(text: string) {
  const input = document.querySelector<HTMLInputElement>('[data-testid="help-search"]')!;
  input.value = text;
  input.dispatchEvent(new Event('input', { bubbles: true }));
  flushSync();
}

describe('the manual viewer', () => {
  it('opens the stored chapter, shows the chapter for one character and results from two', async () => {
    storage.setItem(PLACE_KEY, JSON.stringify({ chapter: '16-vorschau', top: 0 }));
    await render();
    expect(shown()).toBe('16-vorschau');
    type('S');
    expect(shown()).toBe('16-vorschau');
    type('Unterlage');
    expect(shown()).toBeNull();
    expect(document.querySelector('[data-testid="help-count"]')!.textContent).toMatch(/Treffer/);
  });

  it('opens a result’s chapter and section, clears the search and stores the place', async () => {
    await render();
    expect(shown()).toBe('00-einleitung');
    type('Zugausgleich');
    const result = document.querySelector<HTMLButtonElement>('[data-result^="14-sticharten--zugausgleich"]')!;
    const section = result.dataset.result!;
    result.click();
    flushSync();
    expect(shown()).toBe('14-sticharten');
    expect(document.getElementById(section)).not.toBeNull();
    expect(document.querySelector<HTMLInputElement>('[data-testid="help-search"]')!.value).toBe('');
    expect(JSON.parse(storage.getItem(PLACE_KEY)!)).toEqual({ chapter: '14-sticharten', top: 0 });
  });

  it('brings the chapter back where the reader left it once the search is cleared', async () => {
    await render();
    const article = document.querySelector<HTMLElement>('[data-testid="help-article"]')!;
    // The reader's own wheel ends the scroll to the opening place; then they read on to 700.
    article.dispatchEvent(new Event('wheel'));
    article.scrollTop = 700;
    article.dispatchEvent(new Event('scroll'));
    type('Unterlage');
    expect(shown()).toBeNull();
    article.scrollTop = 0;
    type('');
    expect(shown()).toBe('00-einleitung');
    await vi.waitFor(() => expect(article.scrollTop).toBe(700));
    expect(JSON.parse(storage.getItem(PLACE_KEY)!)).toEqual({ chapter: '00-einleitung', top: 700 });
  });

  it('expands one chapter’s sections at a time, a second click folds them', async () => {
    await render();
    const chapter = (id: string) => document.querySelector<HTMLButtonElement>(`[data-chapter="${id}"]`)!;
    chapter('12-objektliste').click();
    flushSync();
    expect(shown()).toBe('12-objektliste');
    expect(document.querySelectorAll('.help-sections')).toHaveLength(1);
    expect(document.querySelector('.help-sections [data-section^="12-objektliste--"]')).not.toBeNull();
    chapter('12-objektliste').click();
    flushSync();
    expect(document.querySelectorAll('.help-sections')).toHaveLength(0);
  });

  it('has a close button and closes on Escape only when embedded, and not over a dialog', async () => {
    const onClose = vi.fn();
    await render({ onClose });
    expect(document.querySelector('[data-testid="help-close"]')!.textContent).toBe(translate('common.close'));
    const dialog = document.createElement('div');
    dialog.setAttribute('aria-modal', 'true');
    document.body.append(dialog);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    expect(onClose).not.toHaveBeenCalled();
    dialog.remove();
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('shows the manual of the interface language', async () => {
    setLocale('en');
    await render();
    await vi.waitFor(() => expect(document.querySelector('.help-title')!.textContent).toBe(translate('help.title')));
    expect(document.querySelector('[data-testid="help-close"]')).toBeNull();
  });
});
