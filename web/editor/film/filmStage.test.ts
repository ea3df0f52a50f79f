// @vitest-environment happy-dom
// The stitch-out stage, mounted with stand-in stitch layers and renderer: the
// play position only advances what is drawn, so one layer serves every
// position and a new one is made only when the look or the plan changes.
// Its background follows the dark-canvas switch until a colour is picked;
// closing it stops playing.
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { previewState } from '../preview/previewState';
import { viewState } from '../view/viewState';
import { projectStore } from '../../stores/project/projectStore';
import FilmStage from './FilmStage.svelte';
import { createStageState, DARK_STAGE, LIGHT_STAGE, stageState } from './stageState';
import { planOf } from './testing/plans';

const made: string[] = [];
vi.mock('./stitchLayers', async (original) => {
  const layer = (kind: string) =>
    class {
      restrokes = 0;
      constructor() {
        made.push(kind);
      }
      dispose() {}
    };
  return { ...(await original<object>()), ThreadLayer: layer('thread'), LineStamp: layer('line') };
});
vi.mock('../render/stitchRenderer', () => ({
  isWebGl2Available: () => true,
  StitchRenderer: class {
    dispose() {}
  },
}));
vi.mock('../../stores/compute/planProvider', () => ({ planProvider: () => ({ budget: {}, slotGetOrCompute: () => ({}) }) }));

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

describe('the stitch-out stage', () => {
  it('keeps one stitch layer while the position moves, and makes a new one for a new look or plan', () => {
    const tabId = projectStore().get().activeTabId;
    stageState.set({ look: 'thread', index: 0 });
    previewState.setPlan(planOf(['stitch', 'stitch', 'stitch', 'stitch', 'stitch', 'stitch']), tabId);
    mounted = mount(FilmStage, { target: document.body });
    flushSync();
    expect(made).toEqual(['thread']);

    for (const index of [1, 2, 3, 5, 6]) {
      stageState.set({ index });
      flushSync();
    }
    expect(document.querySelector('[data-testid="film-stage"]')?.getAttribute('data-index')).toBe('6');
    expect(made).toEqual(['thread']);

    stageState.set({ look: 'line' });
    flushSync();
    stageState.set({ index: 2 });
    flushSync();
    expect(made).toEqual(['thread', 'line']);

    previewState.setPlan(planOf(['stitch', 'stitch']), tabId);
    flushSync();
    expect(made).toEqual(['thread', 'line', 'line']);
  });

  it('follows the dark-canvas switch until a colour is picked, and stops playing once closed', () => {
    mounted = mount(FilmStage, { target: document.body });
    const background = (dark: boolean) => (viewState.setDarkCanvas(dark), flushSync(), stageState.get().bgColor);
    expect([background(true), background(false)]).toEqual([DARK_STAGE, LIGHT_STAGE]);
    stageState.pickBgColor('#336699');
    expect([background(true), background(false)]).toEqual(['#336699', '#336699']);

    const closing = createStageState();
    closing.setActive(true);
    closing.set({ playing: true });
    closing.setActive(false);
    expect(closing.get()).toMatchObject({ stageActive: false, playing: false });
  });
});
