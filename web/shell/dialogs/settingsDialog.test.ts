// @vitest-environment happy-dom
// The settings' on/off entries write their settings through switches, and the smoothing field keeps to its range.
import { flushSync, mount, unmount } from 'svelte';
import { get } from 'svelte/store';
import { afterEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../platform/platform', async (original) => ({ ...(await original<object>()), isTablet: () => true }));
const { default: SettingsDialog } = await import('./SettingsDialog.svelte');
const { settingsStore } = await import('../../stores/settings/settingsStore');
const { viewState } = await import('../../editor/view/viewState');

let mounted: Record<string, unknown> | null = null;
afterEach(() => {
  if (mounted) unmount(mounted);
  mounted = null;
  document.body.replaceChildren();
});

function open(tab: string) {
  mounted = mount(SettingsDialog, { target: document.body, props: { onClose: () => {} } });
  flushSync();
  document.querySelector<HTMLButtonElement>(`[data-tab="${tab}"]`)!.click();
  flushSync();
}
const control = (testid: string) => document.querySelector<HTMLInputElement>(`[data-testid="${testid}"] input`)!;

describe('the settings dialog', () => {
  const settings = settingsStore();
  const cases: [string, string, () => boolean][] = [
    ['general', 'settings-hold-context-menu', () => settings.current().holdContextMenu],
    ['general', 'settings-show-calc-pause', () => settings.current().showCalcPause],
    ['general', 'settings-hide-status-bar', () => settings.current().hideStatusBar],
    ['machine', 'settings-bad-angle', () => settings.current().badAngle.enabled],
    ['multihoop', 'settings-multihoop', () => settings.current().multiHoopEnabled],
  ];
  it.each(cases)('%s: %s is a switch that turns its setting over and back', (tab, testid, value) => {
    open(tab);
    const before = value();
    expect(control(testid).getAttribute('role')).toBe('switch');
    expect(control(testid).checked).toBe(before);
    for (const expected of [!before, before]) {
      control(testid).click();
      flushSync();
      expect([value(), control(testid).checked]).toEqual([expected, expected]);
    }
  });

  it('keeps the bad-angle range when the check is switched, and switches the view with multi-hoop', () => {
    settings.set('badAngle', { enabled: false, fromDeg: 40, toDeg: 75 });
    open('machine');
    control('settings-bad-angle').click();
    expect(settings.current().badAngle).toEqual({ enabled: true, fromDeg: 40, toDeg: 75 });
    unmount(mounted!);
    open('multihoop');
    const on = settings.current().multiHoopEnabled;
    control('settings-multihoop').click();
    expect(get(viewState).multiHoop.enabled).toBe(!on);
  });

  it.each([
    ['15', 10],
    ['-3', 0],
    ['4', 4],
  ])('stores freehand smoothing typed as %s as %d', (typed, stored) => {
    open('general');
    const field = control('settings-freehand-smoothing');
    field.value = typed;
    field.dispatchEvent(new Event('input', { bubbles: true }));
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    flushSync();
    expect(settings.current().freehandSmoothing).toBe(stored);
  });
});
