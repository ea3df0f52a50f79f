// @vitest-environment happy-dom
// The multi-hoop panel in manual mode, mounted with the real engine: a frame
// around a selection that fits a small hoop of the family takes that hoop; a
// selection larger than every hoop of the family takes the largest one and
// warns that it is larger than the project hoop.
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { loadTestEngine } from '../../document/testing/engine';
import { projectWith, square, testSettings } from '../../document/testing/fixtures';
import { formatNumber, translate } from '../../platform/i18n';
import { wireEngine } from '../../stores/compute/engineWiring';
import { projectStore } from '../../stores/project/projectStore';
import { settingsStore } from '../../stores/settings/settingsStore';
import MultiHoopPanel from './MultiHoopPanel.svelte';

beforeAll(async () => wireEngine(await loadTestEngine()));

let mounted: Record<string, unknown> | null = null;
afterEach(() => {
  if (mounted) unmount(mounted);
  mounted = null;
  document.body.replaceChildren();
});

const hoop = (w: number, h: number) => ({ ...testSettings.defaultHoop, name: `Studio ${w}x${h}`, widthMm: w, heightMm: h });

function aroundSelection(side: number) {
  settingsStore().set('hoops', [hoop(100, 100), hoop(130, 180), hoop(200, 200)]);
  const store = projectStore();
  store.openProjectInNewTab(projectWith([square('a', 0, 0, side)], { hoop: hoop(200, 200), multiHoopMode: 'manual' }));
  store.setSelection(['a']);
  mounted = mount(MultiHoopPanel, { target: document.body });
  flushSync();
  document.querySelector<HTMLButtonElement>('[data-testid="multihoop-around-selection"]')!.click();
  flushSync();
  const frames = store.get().project.manualHoops ?? [];
  const warning = document.querySelector('[data-testid="multihoop-warning"]')?.textContent?.trim() ?? null;
  return { sizes: frames.map((f) => [f.w, f.h]), warning };
}

describe('the multi-hoop panel', () => {
  it('frames a selection in the smallest hoop of the family that holds it with its margin', () => {
    expect(aroundSelection(80)).toEqual({ sizes: [[100, 100]], warning: null });
  });

  it('frames a selection larger than every hoop in the largest one, and warns', () => {
    const w = formatNumber(200, 0);
    expect(aroundSelection(250)).toEqual({ sizes: [[200, 200]], warning: translate('props.multiHoopSelTooBig', { w, h: w }) });
  });
});
