// @vitest-environment happy-dom
// The catalogue dialog, mounted: picks survive a change of series, and "Add n" adds every one it counts.
import { flushSync, mount, tick, unmount } from 'svelte';
import { afterEach, expect, it, vi } from 'vitest';
import type { PaletteEntry } from '../../document/model';
import CatalogDialog from './CatalogDialog.svelte';

let mounted: Record<string, unknown> | null = null;
afterEach(() => {
  if (mounted) unmount(mounted);
  mounted = null;
  document.body.replaceChildren();
});

const $ = <T extends Element>(selector: string) => document.querySelector<T>(selector)!;
/** The cards shown: a search hides the others, which stay in the page. */
const cards = () => [...document.querySelectorAll<HTMLButtonElement>('[data-testid="catalog-card"]:not([hidden])')];
const allCards = () => [...document.querySelectorAll<HTMLButtonElement>('[data-testid="catalog-card"]')];

/** Chooses a series and waits until only its cards are shown. */
async function chooseSeries(id: string, series: string) {
  const select = $<HTMLSelectElement>('[data-testid="catalog-series"]');
  // The DOM here matches no option to ":checked", so the binding takes the
  // first enabled option: the others are disabled for the change.
  const options = [...select.options];
  options.forEach((o) => (o.disabled = o.value !== id));
  select.value = id;
  select.dispatchEvent(new Event('change'));
  options.forEach((o) => (o.disabled = false));
  flushSync();
  await vi.waitFor(() => expect(cards().length > 0 && cards().every((c) => c.title.startsWith(series))).toBe(true), { timeout: 5000 });
}

it('keeps threads picked under one series after switching to another and adds them all', async () => {
  const onAdd = vi.fn<(entries: PaletteEntry[]) => void>();
  mounted = mount(CatalogDialog, { target: document.body, props: { onAdd, onClose: () => {} } });
  await chooseSeries('sulky-40', 'SULKY 40');
  const sulky = cards().slice(0, 2);
  const sulkyCodes = sulky.map((c) => c.dataset.code);
  sulky.forEach((c) => c.click());
  await chooseSeries('isacord-40', 'Isacord 40');
  cards()[0]!.click();
  const isacordCode = cards()[0]!.dataset.code;
  await tick();
  const addButton = $<HTMLButtonElement>('[data-testid="catalog-add"]');
  expect(addButton.textContent).toContain('3');
  addButton.click();
  const added = onAdd.mock.calls[0]![0];
  expect(added.map((e) => [e.thread?.series, e.thread?.code])).toEqual([
    ['SULKY 40', sulkyCodes[0]],
    ['SULKY 40', sulkyCodes[1]],
    ['Isacord 40', isacordCode],
  ]);
  // Rendering a whole catalogue series in this DOM takes seconds on a busy machine.
}, 30_000);

it('narrows the cards to a search and shows a blocked series as unavailable, with nothing to add', async () => {
  mounted = mount(CatalogDialog, { target: document.body, props: { onAdd: () => {}, onClose: () => {} } });
  await chooseSeries('sulky-40', 'SULKY 40');
  const code = cards()[3]!.dataset.code!;
  const series = allCards();
  const search = $<HTMLInputElement>('[data-testid="catalog-search"]');
  search.value = code;
  search.dispatchEvent(new Event('input'));
  flushSync();
  expect(cards().length).toBeGreaterThan(0);
  expect(cards().every((c) => c.title.includes(code))).toBe(true);
  search.value = 'no such thread anywhere';
  search.dispatchEvent(new Event('input'));
  flushSync();
  expect([cards().length, $('[data-testid="thread-catalog"]').textContent?.includes('No threads found.')]).toEqual([0, true]);
  // Clearing the search shows the very cards of the series again, none made anew: the first ones in its frame, the rest
  // a slice a frame after it. The frame that paints the first slice adds none to it.
  search.value = '';
  search.dispatchEvent(new Event('input'));
  flushSync();
  const first = cards();
  expect([first.length > 0 && first.length < series.length, first.every((c, i) => c === series[i])]).toEqual([true, true]);
  await new Promise((painted) => requestAnimationFrame(painted));
  flushSync();
  expect(cards().length).toBe(first.length);
  await vi.waitFor(() => expect(cards().length).toBe(series.length), { timeout: 5000 });
  expect(cards().every((c, i) => c === series[i])).toBe(true);
  const select = $<HTMLSelectElement>('[data-testid="catalog-series"]');
  [...select.options].forEach((o) => (o.disabled = o.value !== 'madeira-classic-40'));
  select.value = 'madeira-classic-40';
  select.dispatchEvent(new Event('change'));
  flushSync();
  expect($('[data-testid="thread-catalog"]').textContent).toContain('This catalogue is not available.');
  expect($<HTMLButtonElement>('[data-testid="catalog-add"]').disabled).toBe(true);
}, 30_000);
