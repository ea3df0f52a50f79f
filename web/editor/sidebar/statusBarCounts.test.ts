// @vitest-environment happy-dom
// The status bar asks for the design's missing stitch counts when the page is
// idle after an edit, not during it: edits in a row make one request, with
// the objects of the last one.
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, beforeAll, expect, it, vi } from 'vitest';
import { projectWith, square, useTestEngine } from '../../document/testing/fixtures';
import { projectStore } from '../../stores/project/projectStore';
import { objectCounts } from '../objects/objectCounts';
import StatusBar from './StatusBar.svelte';

beforeAll(useTestEngine);

let mounted: Record<string, unknown> | null = null;
afterEach(() => {
  if (mounted) unmount(mounted);
  mounted = null;
  vi.restoreAllMocks();
  document.body.replaceChildren();
});

it('asks for the counts once the page is idle after edits, with the last objects', async () => {
  const store = projectStore();
  store.openProjectInNewTab(projectWith([square('a', 0, 0)]));
  const ensure = vi.spyOn(objectCounts(), 'ensure').mockImplementation(() => {});
  mounted = mount(StatusBar, { target: document.body });
  flushSync();
  expect(ensure).not.toHaveBeenCalled();
  await vi.waitFor(() => expect(ensure).toHaveBeenCalledTimes(1));

  store.updateObjectsMany([{ id: 'a', partial: { locked: true } }]);
  flushSync();
  store.updateObjectsMany([{ id: 'a', partial: { name: 'Left' } }]);
  flushSync();
  expect(ensure).toHaveBeenCalledTimes(1);
  await vi.waitFor(() => expect(ensure).toHaveBeenCalledTimes(2));
  await new Promise((r) => setTimeout(r, 20));
  expect(ensure).toHaveBeenCalledTimes(2);
  const [tabId, objects] = ensure.mock.calls[1]!;
  expect(tabId).toBe(store.get().activeTabId);
  expect(objects.map((o) => o.name)).toEqual(['Left']);
});
