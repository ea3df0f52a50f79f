// @vitest-environment happy-dom
// The account section's gating, driven through its controls on a fake store:
// the settings tab, the factor field of a deletion, the set-up's "saved"
// switch, the recovery codes shown and a late challenge after the panel closed.
import { flushSync, mount, unmount } from 'svelte';
import { writable } from 'svelte/store';
import { afterEach, describe, expect, it, vi } from 'vitest';
import SettingsDialog from '../../shell/dialogs/SettingsDialog.svelte';
import AccountSection from './AccountSection.svelte';
import { accountConfig } from './accountConfig';
import { SIGNED_OUT, type AccountState, type AccountStore } from './accountStore';
import type { Challenge } from './answerShapes';
import { ACCOUNT, NOW } from './clientCases';

const PROFILE = { accountId: ACCOUNT, email: 'a@b.test', environment: 'production' } as const;
const CHALLENGE: Challenge = { challengeId: ACCOUNT, expiresAt: NOW + 600, retryAfter: 0 };
const CODES = Array.from({ length: 10 }, (_, i) => `AAAAA-BBBBB-CCCCC-0000${i}`);
const SETUP = { setupId: ACCOUNT, secret: 'A'.repeat(32), uri: 'otpauth://totp/x?secret=A', expiresAt: NOW + 600, recoveryCodes: CODES };

/** A store whose state the test sets and whose operations answer what the test gives them. */
function fakeStore(state: Partial<AccountState>) {
  const s = writable<AccountState>({ ...SIGNED_OUT, profile: PROFILE, initialized: true, ...state });
  const calls = {
    restore: vi.fn(async () => {}),
    securityStatus: vi.fn(async () => null),
    requestTwoFactor: vi.fn(async () => CHALLENGE),
    beginTwoFactor: vi.fn(async (_challengeId: string, _code: string) => SETUP),
    manageTwoFactor: vi.fn(async (_challengeId: string, _code: string, _factor: string, _operation: string) => ({
      status: { enabled: true, recoveryRemaining: 10 },
      codes: CODES,
    })),
  };
  const store = { subscribe: s.subscribe, ...calls } as unknown as AccountStore;
  return { store, calls, set: (changes: Partial<AccountState>) => s.update((v) => ({ ...v, ...changes })) };
}

let shown: Record<string, unknown> | null = null;
afterEach(() => {
  if (shown) unmount(shown);
  shown = null;
  document.body.replaceChildren();
});

const $ = (testid: string) => document.querySelector<HTMLElement>(`[data-testid="${testid}"]`);
const settle = async () => {
  for (let i = 0; i < 3; i++) await Promise.resolve();
  flushSync();
};
const type = (testid: string, text: string) => {
  const input = $(testid) as HTMLInputElement;
  input.value = text;
  input.dispatchEvent(new Event('input', { bubbles: true }));
  flushSync();
};
const click = async (element: HTMLElement | null) => {
  element!.click();
  await settle();
};
const buttonNamed = (text: string) => [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === text) ?? null;

function showSection(state: Partial<AccountState>) {
  const fake = fakeStore(state);
  shown = mount(AccountSection, { target: document.body, props: { askDeletion: () => {}, store: fake.store } });
  flushSync();
  return fake;
}

describe('the account section', () => {
  it.each([
    [true, true],
    [false, false],
  ])('offers the account tab in the settings only while the service is on (%s)', (enabled, offered) => {
    const before = accountConfig.enabled;
    accountConfig.enabled = enabled;
    try {
      shown = mount(SettingsDialog, { target: document.body, props: { onClose: () => {} } });
      flushSync();
      expect(document.querySelector('[data-tab="account"]') !== null).toBe(offered);
      expect(document.querySelector('[data-tab="general"]')).not.toBeNull();
    } finally {
      accountConfig.enabled = before;
    }
  });

  it('asks a deletion for the second factor only once the last answer wanted one', () => {
    const { set } = showSection({ challenge: CHALLENGE, purpose: 'delete' });
    expect($('account-factor')).toBeNull();
    set({ error: 'twoFactorInvalid' });
    flushSync();
    expect($('account-factor')).not.toBeNull();
    set({ error: 'invalidCode' });
    flushSync();
    expect($('account-factor')).toBeNull();
  });

  it('enables two-factor only once the recovery codes are said to be saved', async () => {
    const { calls } = showSection({ security: { enabled: false, recoveryRemaining: 0 } });
    await click($('account-2fa-toggle'));
    await click($('account-2fa-enable'));
    type('account-2fa-email-code', '12345678');
    await click($('account-2fa-submit'));
    expect(calls.beginTwoFactor).toHaveBeenCalledWith(ACCOUNT, '12345678');
    type('account-2fa-totp', '123456');
    const activate = $('account-2fa-submit') as HTMLButtonElement;
    expect([activate.textContent?.trim(), activate.disabled]).toEqual(['Enable 2FA', true]);
    const saved = document.querySelector<HTMLInputElement>('input[role="switch"]')!;
    saved.checked = true;
    saved.dispatchEvent(new Event('change', { bubbles: true }));
    flushSync();
    expect(activate.disabled).toBe(false);
  });

  it.each([
    ['New recovery codes', 'recovery', 10],
    ['Disable 2FA', 'disable', 0],
  ])('after "%s" shows the new recovery codes, if any', async (button, operation, rows) => {
    const { calls } = showSection({ security: { enabled: true, recoveryRemaining: 3 } });
    const codes = CODES.slice(0, rows);
    calls.manageTwoFactor.mockResolvedValue({ status: { enabled: rows > 0, recoveryRemaining: rows }, codes });
    await click($('account-2fa-toggle'));
    await click(buttonNamed(button));
    type('account-2fa-email-code', '12345678');
    type('account-factor', '654321');
    await click($('account-2fa-submit'));
    expect(calls.manageTwoFactor).toHaveBeenCalledWith(ACCOUNT, '12345678', '654321', operation);
    const listed = document.querySelector<HTMLTextAreaElement>('[data-testid="account-recovery-codes"]');
    expect(listed ? listed.value.split('\n').length : 0).toBe(rows);
    expect(document.querySelector('[role="status"]')?.textContent).toBe('Account security updated.');
  });

  it('drops a challenge that lands after the panel was collapsed', async () => {
    const { calls } = showSection({ security: { enabled: false, recoveryRemaining: 0 } });
    let answer!: (c: Challenge) => void;
    calls.requestTwoFactor.mockReturnValue(new Promise<Challenge>((r) => (answer = r)));
    await click($('account-2fa-toggle'));
    await click($('account-2fa-enable'));
    await click($('account-2fa-toggle'));
    answer(CHALLENGE);
    await settle();
    await click($('account-2fa-toggle'));
    expect($('account-2fa-email-code')).toBeNull();
    expect($('account-2fa-enable')).not.toBeNull();
  });
});
