// @vitest-environment happy-dom
// The File menu names a recent design as its tab does: one that kept the
// default name reads in the interface language.
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, expect, it, vi } from 'vitest';
import { translate } from '../../platform/i18n';
import Toolbar from './Toolbar.svelte';

vi.mock('../open/recentProjects', async (original) => {
  const real = await original<typeof import('../open/recentProjects')>();
  const entries = [
    { name: 'Neues Design', content: '', ts: 2 },
    { name: 'Rose', content: '', ts: 1 },
  ];
  return { ...real, recentProjects: { ...real.recentProjects, read: async () => entries } };
});

let toolbar: Record<string, unknown> | null = null;
afterEach(() => {
  if (toolbar) unmount(toolbar);
  toolbar = null;
  document.body.replaceChildren();
});

it('lists a recent design that kept the default name by its name in the interface language', async () => {
  toolbar = mount(Toolbar, { target: document.body, props: {} });
  // The recent list is read when the toolbar mounts.
  await new Promise((resolve) => setTimeout(resolve, 0));
  document.querySelector<HTMLButtonElement>('[data-testid="menu-file"]')!.click();
  flushSync();
  const labels = ['recent-0', 'recent-1'].map((key) => document.querySelector(`[data-key="${key}"]`)?.textContent?.trim());
  expect(labels).toEqual([translate('app.newDesignName'), 'Rose']);
});
