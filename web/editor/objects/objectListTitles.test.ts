// @vitest-environment happy-dom
// The basting-frame button names what it adds: one frame around the design, or one per hooping while multi-hoop is on.
import { flushSync, mount, unmount } from 'svelte';
import { get } from 'svelte/store';
import { afterEach, expect, it } from 'vitest';
import { translate } from '../../platform/i18n';
import { viewState } from '../view/viewState';
import ObjectList from './ObjectList.svelte';

let mounted: Record<string, unknown> | null = null;
const enabledBefore = get(viewState).multiHoop.enabled;
afterEach(() => {
  if (mounted) unmount(mounted);
  mounted = null;
  viewState.setMultiHoop({ enabled: enabledBefore });
  document.body.replaceChildren();
});

it('titles the basting-frame button by whether multi-hoop is on', () => {
  viewState.setMultiHoop({ enabled: false });
  mounted = mount(ObjectList, { target: document.body });
  flushSync();
  const button = () => document.querySelector('[data-help="objBastingFrame"]')!;
  expect(button().getAttribute('title')).toBe(translate('objlist.bastingFrameTitle'));
  viewState.setMultiHoop({ enabled: true });
  flushSync();
  expect(button().getAttribute('title')).toBe(translate('objlist.bastingFrameRehoop'));
});
