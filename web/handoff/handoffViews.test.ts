// @vitest-environment happy-dom
// The send dialog and the settings section over a store of the test's own:
// what each state shows and allows; and the File menu's entry and the
// settings section, shown only where hand-off is offered.
import { flushSync, mount, unmount } from 'svelte';
import { writable } from 'svelte/store';
import { afterEach, describe, expect, it, vi } from 'vitest';
import SettingsDialog from '../shell/dialogs/SettingsDialog.svelte';
import Toolbar from '../shell/toolbar/Toolbar.svelte';
import { accountConfig } from './account/accountConfig';
import HandoffDialog from './HandoffDialog.svelte';
import HandoffSettings from './HandoffSettings.svelte';
import type { HandoffStore, HandoffView } from './handoffState';
import { handoffAvailable } from './pageHandoff';

const PEER = { id: 'peer-b', name: 'Desk', platform: 'linux', version: '1.0.15', documentTransport: 1 };
const IDLE: HandoffView = { enabled: true, active: true, ownName: 'This PC', busy: false, peers: [PEER], error: null, progress: 'idle', transferId: null };

let mounted: Record<string, unknown> | null = null;
afterEach(() => {
  if (mounted) unmount(mounted);
  mounted = null;
  document.body.replaceChildren();
  (window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM.setURL('http://localhost/');
});

function fakeStore(view: Partial<HandoffView>) {
  const state = writable<HandoffView>({ ...IDLE, ...view });
  const store = {
    subscribe: state.subscribe,
    get: () => IDLE,
    configure: vi.fn(async () => {}),
    refresh: vi.fn(async () => {}),
    send: vi.fn(async () => {}),
    cancel: vi.fn(),
    suspend: vi.fn(),
    forgetAttempt: vi.fn(),
    working: () => false,
  } satisfies HandoffStore;
  return store;
}
const account = (signedIn: boolean) => writable({ profile: signedIn ? { accountId: 'a', email: 'a@b.test', environment: 'production' } : null });

function render(component: any, props: Record<string, unknown>) {
  mounted = mount(component, { target: document.body, props });
  flushSync();
}
const text = (selector: string) => document.querySelector(selector)?.textContent?.trim() ?? null;
const button = (selector: string) => document.querySelector<HTMLButtonElement>(selector);
const switchOf = (root: string) => document.querySelector<HTMLInputElement>(`${root} [role="switch"]`)!;

describe('the send dialog', () => {
  it.each<[string, Partial<HandoffView>, boolean, string]>([
    ['signed out', {}, false, 'Sign in to your Tessaline account first.'],
    ['an error', { error: 'handoff.busy' }, true, 'A handoff is already running.'],
    ['sending', { progress: 'sending' }, true, 'Sending copy …'],
    ['waiting to be opened', { progress: 'pending' }, true, 'Copy received. Waiting for it to open on the other device.'],
    ['opened', { progress: 'opened' }, true, 'Opened on the other device.'],
    ['starting', { busy: true }, true, 'Starting device handoff …'],
    ['on', {}, true, 'Available devices on the same network'],
    ['off', { enabled: false, active: false, peers: [] }, true, 'Enable on both devices and sign in to the same account.'],
  ])('says what it is doing: %s', (_name, view, signedIn, status) => {
    render(HandoffDialog, { onClose: () => {}, store: fakeStore(view), account: account(signedIn) });
    expect(text('[data-testid="handoff-status"]')).toBe(status);
  });

  it('lists the peers with their version and sends to the one chosen, and looks for devices as it opens', () => {
    const store = fakeStore({});
    render(HandoffDialog, { onClose: () => {}, store, account: account(true) });
    expect(store.refresh).toHaveBeenCalledTimes(1);
    expect(text('[data-testid="handoff-own-name"]')).toBe('This device: This PC');
    expect(text('[data-testid="handoff-peer"]')).toMatch(/Desk\s+Version 1\.0\.15\s+Send/);
    button('[data-testid="handoff-peer"] button')!.click();
    expect(store.send).toHaveBeenCalledWith('peer-b');
  });

  it('while a send runs: no second send, the switch held, Cancel stops it and closes', () => {
    const store = fakeStore({ progress: 'pending' });
    const onClose = vi.fn();
    render(HandoffDialog, { onClose, store, account: account(true) });
    expect(button('[data-testid="handoff-peer"] button')!.disabled).toBe(true);
    expect(switchOf('.handoff-dialog').disabled).toBe(true);
    expect(button('[data-testid="handoff-retry"]')).toBeNull();
    expect(text('[data-testid="handoff-close"]')).toBe('Cancel');
    button('[data-testid="handoff-close"]')!.click();
    expect([store.cancel.mock.calls.length, onClose.mock.calls.length]).toEqual([1, 1]);
  });

  it('with nobody nearby says how to get a device listed, and "Find devices again" configures anew', () => {
    const store = fakeStore({ peers: [] });
    render(HandoffDialog, { onClose: () => {}, store, account: account(true) });
    expect(text('[data-testid="handoff-none"]')).toMatch(/^No device found yet/);
    button('[data-testid="handoff-retry"]')!.click();
    expect(store.configure).toHaveBeenCalledWith();
    switchOf('.handoff-dialog').click();
    expect(store.configure).toHaveBeenLastCalledWith(false);
  });
});

describe('the settings section', () => {
  it('switches hand-off, and holds the switch with its reason while nobody is signed in', () => {
    const store = fakeStore({ enabled: false, error: 'handoff.network' });
    render(HandoffSettings, { store, account: account(true) });
    switchOf('[data-testid="handoff-settings"]').click();
    expect(store.configure).toHaveBeenCalledWith(true);
    expect(text('[data-testid="handoff-settings-error"]')).toBe('Cannot connect. Check Wi-Fi and local network permission.');
    unmount(mounted!);
    render(HandoffSettings, { store: fakeStore({}), account: account(false) });
    expect(switchOf('[data-testid="handoff-settings"]').disabled).toBe(true);
    expect(text('[data-testid="handoff-settings"] .hint')).toBe('Sign in to your Tessaline account first.');
  });
});

describe('where hand-off is offered', () => {
  const openFileMenu = () => {
    render(Toolbar, {});
    button('[data-testid="menu-file"]')!.click();
    flushSync();
  };
  const views: [string, () => void, string][] = [
    ['File ▸ Send to device', openFileMenu, '[data-key="handoff"]'],
    ['Settings ▸ General', () => render(SettingsDialog, { onClose: () => {} }), '[data-testid="handoff-settings"]'],
  ];
  const places: [string, string, boolean, boolean][] = [
    ['a plain browser', 'http://localhost/', true, false],
    ['the shell without the account service', 'app://localhost/index.html', false, false],
    ['the shell with the account service', 'app://localhost/index.html', true, true],
  ];
  const serviceOffered = accountConfig.enabled;
  afterEach(() => void (accountConfig.enabled = serviceOffered));

  it.each(views.flatMap(([view, show, selector]) => places.map(([where, url, service, shown]) => [view, where, url, service, shown, show, selector] as const)))(
    '%s in %s',
    (_view, _where, url, service, shown, show, selector) => {
      (window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM.setURL(url);
      accountConfig.enabled = service;
      expect(handoffAvailable()).toBe(shown);
      show();
      expect(document.querySelector(selector) !== null).toBe(shown);
    },
  );
});
