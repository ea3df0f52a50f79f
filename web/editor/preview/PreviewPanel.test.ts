// @vitest-environment happy-dom
// A heat job of the preview that failed in the worker left the density off
// without a word: it must be listed with the tab's failures, whose retry runs
// it again.
import { flushSync, mount, unmount } from 'svelte';
import { get } from 'svelte/store';
import { afterEach, expect, it, vi } from 'vitest';
import { computeFailures, failureKey, retryComputations } from '../computeFailures';
import { projectStore } from '../../stores/project/projectStore';
import { fakeViews } from '../stitchview/testing/fakeStitchView';
import PreviewPanel from './PreviewPanel.svelte';

vi.mock('../stitchview/StitchView', async () => ({ StitchView: (await import('../stitchview/testing/fakeStitchView')).FakeStitchView }));

let shown: Record<string, unknown> | null = null;
afterEach(() => {
  if (shown) unmount(shown);
  shown = null;
  fakeViews.length = 0;
  document.body.replaceChildren();
});

it("lists a failed heat job with the tab's failures, and their retry runs it again", () => {
  shown = mount(PreviewPanel, { target: document.body, props: {} });
  flushSync();
  const view = fakeViews[0]!;
  const tab = projectStore().get().activeTabId;
  view.failHeat(new Error('worker died'));
  expect(get(computeFailures).byKey.get(failureKey(tab, 'preview-heat'))).toBeDefined();
  retryComputations();
  flushSync();
  expect(view.retries).toHaveLength(1);
}, 20_000);
