// @vitest-environment happy-dom
// The work indicator over the canvas tells of a failed calculation of the
// active tab only, and only while live calculation is on.
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, expect, it } from 'vitest';
import { clearFailure, reportFailure } from '../../editor/computeFailures';
import { viewState } from '../../editor/view/viewState';
import { translate } from '../../platform/i18n';
import { projectStore } from '../../stores/project/projectStore';
import WorkBusyIndicator from './WorkBusyIndicator.svelte';

let shown: Record<string, unknown> | null = null;
afterEach(() => {
  if (shown) unmount(shown);
  shown = null;
  document.body.replaceChildren();
});

it('says that a calculation of the active tab failed, not of another tab, and not while paused', () => {
  shown = mount(WorkBusyIndicator, { target: document.body });
  const active = projectStore().get().activeTabId;
  const said = () => (flushSync(), document.querySelector('[data-testid="work-busy"]')!.textContent!.trim());
  reportFailure('another-tab', 'canvas', new Error('compute.invalidParameters'));
  expect(said()).toBe('');
  reportFailure(active, 'canvas', new Error('compute.invalidParameters'));
  expect(said()).toBe(translate('compute.failed'));
  viewState.setLiveCalc(false);
  expect(said()).toBe('');
  viewState.setLiveCalc(true);
  clearFailure(active, 'canvas');
  expect(said()).toBe('');
});
