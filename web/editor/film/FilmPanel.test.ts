// @vitest-environment happy-dom
// The film panel as a person uses it: the speed it plays at is kept from
// one opening to the next (4x at first); a design sewn in several hoopings
// has the previous and next hooping beside its label; the picture radio
// stays off until a picture is chosen, and deleting the picture returns to
// the plain colour.
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, expect, it, vi } from 'vitest';
import { projectStore } from '../../stores/project/projectStore';
import type { PreviewFrame } from '../preview/previewFrames';
import { previewState } from '../preview/previewState';
import FilmPanel from './FilmPanel.svelte';
import { stageState } from './stageState';
import { planOf } from './testing/plans';

const shown = vi.hoisted(() => ({ frames: [] as unknown[], frameIdx: 0 }));
vi.mock('../preview/previewPlan.svelte', () => ({
  previewPlan: () => ({
    get plan() {
      return planOf(['stitch', 'stitch', 'stitch']);
    },
    get frames() {
      return shown.frames;
    },
    get frameIdx() {
      return shown.frameIdx;
    },
    frame: null,
    compilingShown: false,
  }),
}));
vi.mock('../../stores/compute/planProvider', () => ({ planProvider: () => ({ budget: {}, slotGetOrCompute: () => ({}) }) }));

let panel: Record<string, unknown> | null = null;
afterEach(() => {
  if (panel) unmount(panel);
  panel = null;
  shown.frames = [];
  document.body.replaceChildren();
});

const open = () => {
  panel = mount(FilmPanel, { target: document.body });
  flushSync();
};
const close = () => {
  unmount(panel!);
  panel = null;
  flushSync();
};
const el = <T extends HTMLElement>(testid: string) => document.querySelector<T>(`[data-testid="${testid}"]`)!;
const pressedSpeed = () => document.querySelector('[data-testid^="player-speed-"][aria-pressed="true"]')?.getAttribute('data-testid');

it('plays at 4x at first and keeps the speed chosen for the next opening', () => {
  open();
  expect(pressedSpeed()).toBe('player-speed-4');
  el('player-speed-16').click();
  flushSync();
  close();
  expect(stageState.get().speedIdx).toBe(2);
  open();
  expect(pressedSpeed()).toBe('player-speed-16');
});

it('steps through the hoopings of a design sewn in several', () => {
  const tabId = projectStore().get().activeTabId;
  shown.frames = [{}, {}];
  previewState.setFrames(tabId, shown.frames as PreviewFrame[]);
  open();
  expect(el('preview-frame-label').textContent).toMatch(/1\D+2/);
  expect(el<HTMLButtonElement>('preview-frame-prev').disabled).toBe(true);
  el('preview-frame-next').click();
  expect(previewState.frameIdxOf(tabId)).toBe(1);
});

it('leaves the background as it was when no picture is chosen, and returns to the colour once the picture is deleted', () => {
  open();
  const picks = vi.fn();
  document.querySelector<HTMLInputElement>('input[type="file"]')!.click = picks;
  el<HTMLInputElement>('film-bg-image').click();
  flushSync();
  expect(picks).toHaveBeenCalled();
  expect([stageState.get().bgKind, el<HTMLInputElement>('film-bg-image').checked, el<HTMLInputElement>('film-bg-color').checked]).toEqual([
    'color',
    false,
    true,
  ]);

  stageState.setImage('data:image/png;base64,AAAA');
  flushSync();
  expect(el<HTMLInputElement>('film-bg-image').checked).toBe(true);
  el('film-image-remove').click();
  flushSync();
  expect([stageState.get().bgKind, stageState.get().imageDataUrl, el<HTMLInputElement>('film-bg-color').checked]).toEqual(['color', null, true]);
});
