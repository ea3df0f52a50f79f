// @vitest-environment happy-dom
// The sidebar and status bar follow the active tab: a stitch-file tab leaves
// out the project's rail, panels and bar. In a narrow window, opening a panel
// ends a spread or linear session.
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, expect, it } from 'vitest';
import { projectStore } from '../../stores/project/projectStore';
import { stitchFileStore } from '../../stores/stitchFile/stitchFileStore';
import { arrangement } from '../overlays/arrangement';
import Sidebar from './Sidebar.svelte';
import StatusBar from './StatusBar.svelte';

const mounted: Record<string, unknown>[] = [];
afterEach(() => {
  mounted.splice(0).forEach((m) => unmount(m));
  document.body.replaceChildren();
});

const shown = (testId: string) => document.querySelector(`[data-testid="${testId}"]`) !== null;

it('leaves the project sidebar and status bar out while a stitch-file tab is active and brings them back after', () => {
  const stitches = stitchFileStore();
  // A collapsed sidebar: only the rail, whose panels need no engine here.
  localStorage.setItem('loomquill.sidebarPanel', '');
  for (const component of [Sidebar, StatusBar]) mounted.push(mount(component, { target: document.body }));
  flushSync();
  expect(['sidebar', 'rail-props', 'statusbar'].map(shown)).toEqual([true, true, true]);

  stitches.openDoc({ name: 'rose.dst', sourceFormat: 'dst', blocks: [], palette: [] });
  flushSync();
  expect(['sidebar', 'rail-props', 'statusbar'].map(shown)).toEqual([false, false, false]);
  expect(document.body.classList.contains('sidebar-collapsed')).toBe(true);

  stitches.setActive(null);
  flushSync();
  expect(['sidebar', 'rail-props', 'statusbar'].map(shown)).toEqual([true, true, true]);
});

it.each([
  [800, null],
  [1200, 'linear'],
])('a panel opened in a window %i px wide leaves a running linear session %s', (width, kept) => {
  Object.defineProperty(window, 'innerWidth', { value: width, configurable: true });
  localStorage.setItem('loomquill.sidebarPanel', '');
  mounted.push(mount(Sidebar, { target: document.body }));
  flushSync();
  arrangement.startLinear({ ...projectStore().get(), activeTool: 'select' });
  document.querySelector<HTMLButtonElement>('[data-testid="rail-check"]')!.click();
  flushSync();
  expect([arrangement.get()?.kind ?? null, !!document.querySelector('.sidebar-body')]).toEqual([kept, true]);
  arrangement.end();
});
