// @vitest-environment happy-dom
// The preview panel, mounted with a stand-in stitch view: a heat job that
// fails in the view is reported as the tab's "preview-heat" failure, shown
// with its other failures, and the failures' retry asks the view for heat
// again.
import { flushSync, mount, unmount } from 'svelte';
import { get } from 'svelte/store';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { loadTestEngine } from '../../document/testing/engine';
import { projectWith } from '../../document/testing/fixtures';
import { wireEngine } from '../../stores/compute/engineWiring';
import { projectStore } from '../../stores/project/projectStore';
import { computeFailures, failuresOfTab, retryComputations } from '../computeFailures';
import PreviewPanel from './PreviewPanel.svelte';

type Fake = { onHeatError: ((e: unknown) => void) | null; retries: number };
const views: Fake[] = [];
vi.mock('../stitchview/StitchView', () => ({
  StitchView: class {
    constructor() {
      const fake: Fake = { onHeatError: null, retries: 0 };
      views.push(fake);
      const own: Record<string, unknown> = {
        setHeatErrorHandler: (h: (e: unknown) => void) => (fake.onHeatError = h),
        retryHeat: () => (fake.retries += 1),
      };
      // Every other method of the view does nothing here.
      return new Proxy(own, { get: (target, key) => (key in target ? target[key as string] : () => undefined) });
    }
  },
}));

beforeAll(async () => {
  wireEngine(await loadTestEngine());
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
});

let mounted: Record<string, unknown> | null = null;
afterEach(() => {
  if (mounted) unmount(mounted);
  mounted = null;
  document.body.replaceChildren();
});

describe('the preview panel', () => {
  it("reports a failed heat job as the tab's preview-heat failure, and its retry asks for heat again", async () => {
    const store = projectStore();
    store.openProjectInNewTab(projectWith([]));
    const tabId = store.get().activeTabId;
    mounted = mount(PreviewPanel, { target: document.body });
    flushSync();
    await vi.waitFor(() => expect(views.at(-1)?.onHeatError).toBeTypeOf('function'));
    const view = views.at(-1)!;
    expect(failuresOfTab(get(computeFailures), tabId).map((f) => f.scope)).not.toContain('preview-heat');

    view.onHeatError!(new Error('heat worker failed'));
    const failure = failuresOfTab(get(computeFailures), tabId).find((f) => f.scope === 'preview-heat');
    expect(failure).toBeDefined();
    expect(failure!.tabId).toBe(tabId);

    const before = view.retries;
    retryComputations();
    flushSync();
    expect(view.retries).toBe(before + 1);
    expect(failuresOfTab(get(computeFailures), tabId)).toHaveLength(0);
  });
});
