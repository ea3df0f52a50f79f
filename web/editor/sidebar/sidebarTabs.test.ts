// @vitest-environment happy-dom
// The sidebar and status bar follow the active tab: a stitch-file tab leaves out the project's rail, panels and bar.
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, expect, it } from 'vitest';
import { stitchFileStore } from '../../stores/stitchFile/stitchFileStore';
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
