// @vitest-environment happy-dom
// A heat job that failed in the worker left the density off without a word:
// the picture must say so under itself and offer a retry that runs it again.
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, expect, it, vi } from 'vitest';
import { StitchPlayer } from '../preview/player';
import { fakeViews } from '../stitchview/testing/fakeStitchView';
import StitchCanvas from './StitchCanvas.svelte';

vi.mock('../stitchview/StitchView', async () => ({ StitchView: (await import('../stitchview/testing/fakeStitchView')).FakeStitchView }));

let shown: Record<string, unknown> | null = null;
afterEach(() => {
  if (shown) unmount(shown);
  shown = null;
  fakeViews.length = 0;
  document.body.replaceChildren();
});

const failure = () => document.querySelector('[data-testid="heat-failure"]');

it('shows a failed heat job with a retry that runs it again, while the heat is switched on', () => {
  shown = mount(StitchCanvas, {
    target: document.body,
    props: { store: {} as never, blocks: [], selected: [], onJumpStep: () => {}, onHoldMenu: () => {}, player: new StitchPlayer() },
  });
  flushSync();
  const heatSwitch = [...document.querySelectorAll<HTMLInputElement>('[data-testid="stitch-player"] input[type="checkbox"]')].find((b) =>
    b.closest('label')?.textContent?.match(/densit/i),
  )!;
  heatSwitch.click();
  flushSync();
  const view = fakeViews[0]!;
  expect(failure()).toBeNull();

  view.failHeat(new Error('worker died'));
  flushSync();
  expect(failure()!.getAttribute('role')).toBe('alert');
  expect(failure()!.textContent).toMatch(/densit.*fail/i);
  failure()!.querySelector('button')!.click();
  flushSync();
  expect(view.retries).toHaveLength(1);
  expect(failure()).toBeNull();

  // With the heat switched off a failure is not shown.
  view.failHeat(new Error('worker died'));
  heatSwitch.click();
  flushSync();
  expect(failure()).toBeNull();
}, 20_000);
