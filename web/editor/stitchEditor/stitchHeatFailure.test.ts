// @vitest-environment happy-dom
// The stitch-file editor's picture, mounted with a stand-in stitch view: a
// heat job that fails in the view shows the density failure under the
// picture while heat is on, and its retry asks the view for heat again.
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { translate } from '../../platform/i18n';
import { stitchFileStore } from '../../stores/stitchFile/stitchFileStore';
import { StitchPlayer } from '../preview/player';
import StitchCanvas from './StitchCanvas.svelte';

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

beforeAll(() => {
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

const failure = () => document.querySelector('[data-testid="heat-failure"]');

describe("the stitch-file editor's picture", () => {
  it('shows a failed heat job with a retry that asks the view for heat again', async () => {
    const store = stitchFileStore();
    store.openDoc({ name: 'rose.dst', sourceFormat: 'dst', blocks: [], palette: [] });
    const props = { store, blocks: [], selected: [], player: new StitchPlayer(), onJumpStep: () => {}, onHoldMenu: () => {} };
    mounted = mount(StitchCanvas, { target: document.body, props });
    flushSync();
    await vi.waitFor(() => expect(views.at(-1)?.onHeatError).toBeTypeOf('function'));
    const view = views.at(-1)!;
    const heat = [...document.querySelectorAll('label')].find((l) => l.textContent?.trim() === translate('preview.showHeat'));
    heat!.querySelector('input')!.click();
    flushSync();

    view.onHeatError!(new Error('heat worker failed'));
    flushSync();
    expect(failure()).not.toBeNull();

    failure()!.querySelector('button')!.click();
    flushSync();
    expect(view.retries).toBe(1);
    expect(failure()).toBeNull();
  });
});
