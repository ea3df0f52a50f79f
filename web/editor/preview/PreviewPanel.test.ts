// @vitest-environment happy-dom
// A heat job of the preview that failed in the worker left the density off
// without a word: it must be listed with the tab's failures, whose retry runs
// it again. The picture turns with the canvas view.
import { flushSync, mount, unmount } from 'svelte';
import { get } from 'svelte/store';
import { afterEach, expect, it, vi } from 'vitest';
import { computeFailures, failureKey, retryComputations } from '../computeFailures';
import { projectStore } from '../../stores/project/projectStore';
import { fakeViews } from '../stitchview/testing/fakeStitchView';
import { viewState } from '../view/viewState';
import PreviewPanel from './PreviewPanel.svelte';
import { DEFAULT_VIEW, previewState } from './previewState';

vi.mock('../stitchview/StitchView', async () => ({ StitchView: (await import('../stitchview/testing/fakeStitchView')).FakeStitchView }));

let shown: Record<string, unknown> | null = null;
afterEach(() => {
  if (shown) unmount(shown);
  shown = null;
  fakeViews.length = 0;
  viewState.setRotationQuarters(0);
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

it('turns its picture as the canvas view is turned, from the first showing, and a new turn fits it again', () => {
  viewState.setRotationQuarters(1);
  shown = mount(PreviewPanel, { target: document.body, props: {} });
  flushSync();
  const view = fakeViews[0]!;
  expect(view.turns).toEqual([1]);
  const tab = projectStore().get().activeTabId;
  previewState.setView(tab, { zoom: 2, panX: 40, panY: -5 });
  viewState.setRotationQuarters(0);
  flushSync();
  expect(view.turns).toEqual([1, 0]);
  expect(previewState.viewOf(tab)).toEqual(DEFAULT_VIEW);
}, 20_000);
