// @vitest-environment happy-dom
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { translate } from '../platform/i18n';
import Root from './Root.svelte';
import StartupScreen from './StartupScreen.svelte';
import type { LoadedView } from './loadedView';
import Probe from './testing/Probe.svelte';

let mounted: Record<string, unknown> | null = null;
afterEach(() => {
  if (mounted) unmount(mounted);
  mounted = null;
  document.body.replaceChildren();
});

function render(component: any, props: Record<string, unknown>) {
  mounted = mount(component, { target: document.body, props });
  flushSync();
}

describe('start-up', () => {
  it('shows the start-up screen until the view has loaded, then the view', async () => {
    let finish!: (view: LoadedView) => void;
    render(Root, { load: () => new Promise<LoadedView>((resolve) => (finish = resolve)) });
    expect(document.querySelector('.startup-screen')?.getAttribute('aria-busy')).toBe('true');
    expect(document.querySelector('[role="status"] .work-busy-spin')).not.toBeNull();
    finish({ component: Probe, props: { text: 'ready' } });
    await vi.waitFor(() => expect(document.body.textContent).toContain('ready'));
    expect(document.querySelector('.startup-screen')).toBeNull();
  });

  it('shows the crash screen with the error when start-up throws', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    render(Root, { load: () => Promise.reject(new Error('engine refused')) });
    await vi.waitFor(() => expect(document.querySelector('.crash-screen[role="alert"]')).not.toBeNull());
    expect(document.querySelector('.crash-box pre')?.textContent).toBe('engine refused');
    expect(document.querySelector('.crash-box .btn-primary')).not.toBeNull();
    expect(log).toHaveBeenCalledWith('Tessaline:', expect.any(Error), expect.any(String));
  });

  it('shows the crash screen when the loaded view throws while rendering', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    render(Root, { load: async () => ({ component: Probe, props: { fail: true } }) });
    await vi.waitFor(() => expect(document.querySelector('.crash-screen')).not.toBeNull());
  });
});

describe('start-up screen states', () => {
  it('offers a retry in the failed state, with an alert instead of a status', () => {
    const retry = vi.fn();
    render(StartupScreen, { onRetry: retry });
    expect(document.querySelector('.startup-screen')?.getAttribute('aria-busy')).toBe('false');
    expect(document.querySelector('[role="alert"] p')?.textContent).toBe(translate('startup.failed'));
    expect(document.querySelector('.work-busy-spin')).toBeNull();
    (document.querySelector('button.btn') as HTMLButtonElement).click();
    expect(retry).toHaveBeenCalledOnce();
  });
});
