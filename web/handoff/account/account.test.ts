// The account client's answer checks and reasons, the context, the vault
// client's bind and the store's flows, on a fake service and a fake vault.
import { get } from 'svelte/store';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AccountClient, REQUEST_TIMEOUT_MS, type Fetcher } from './accountClient';
import { applyAccountContext, createContextLoader, endpointOf, type AccountConfig, type AccountEnvironment } from './accountConfig';
import { createAccountStore } from './accountStore';
import { createAccountVaultClient, type VaultCall } from './accountVault';
import { AccountError } from './answerShapes';
import { ACCOUNT, ANSWER_CASES, hex32, NOW, outcomeOf, sessionAnswer, token } from './clientCases';
import { emailCodeInput, recoveryInput } from './codeInputs';

const KEY = 'k'.repeat(43);
const DEVICE_KEY_ID = 'D'.repeat(43);
const PUBLIC_KEY = 'P'.repeat(87);

type Answer = Record<string, unknown>;
const configOf = (): AccountConfig => ({ enabled: true, environment: 'production', endpoint: endpointOf('production'), publicKey: { x: KEY, y: KEY } });
const noContext = { load: () => Promise.resolve(), adopt: () => Promise.resolve() };

/** An account service that answers each action as the real one does; `answers` replaces whole answers. */
class FakeService {
  requests: { url: string; body: Answer }[] = [];
  answers: Record<string, Answer | ((body: Answer, url: string) => Answer)> = {};
  account = ACCOUNT;
  hold: Record<string, Promise<void>> = {};

  session(environment: AccountEnvironment, email = 'a@b.test'): Answer {
    return sessionAnswer(environment, this.account, email);
  }

  answer(action: string, body: Answer, url: string): Answer {
    const environment: AccountEnvironment = url.endsWith('account-sandbox.php') ? 'sandbox' : 'production';
    const given = this.answers[action];
    if (given) return typeof given === 'function' ? given(body, url) : given;
    switch (action) {
      case 'request_login':
      case 'request_email_change':
      case 'request_delete':
      case 'request_two_factor':
      case 'verify_old_email':
        return { ok: true, challenge_id: hex32(), expires_at: NOW + 600, retry_after: 0 };
      case 'login':
      case 'refresh':
      case 'login_two_factor':
        return this.session(environment);
      case 'logout':
        return { ok: true, signed_out: true };
      case 'delete':
        return { ok: true, deleted: true };
      case 'two_factor_status':
        return { ok: true, enabled: false, recovery_remaining: 0 };
      case 'device_challenge':
        return {
          ok: true,
          environment,
          account_id: this.account,
          session_id: String(body.access_token).slice(0, 32),
          public_key: body.public_key,
          challenge_id: hex32(),
          nonce: 'n'.repeat(43),
          expires_at: NOW + 60,
        };
      case 'prove_device':
        return { ok: true, verified: true, device_key_id: DEVICE_KEY_ID, server_time: NOW };
      default:
        return { ok: false, error: 'unknown' };
    }
  }

  fetcher: Fetcher = async (url, init) => {
    const body = JSON.parse(init.body) as Answer;
    this.requests.push({ url, body });
    const action = String(body.action);
    await this.hold[action];
    const answer = this.answer(action, body, url);
    return { status: (answer.status as number) ?? 200, text: async () => JSON.stringify(answer) };
  };

  actions = () => this.requests.map((r) => r.body.action);
}

describe('the account client', () => {
  const clientWith = (answer: unknown, status = 200, desktop = false) => {
    const fetcher: Fetcher = async () => ({ status, text: async () => (typeof answer === 'string' ? answer : JSON.stringify(answer)) });
    return new AccountClient({ fetcher, config: configOf(), context: noContext, desktopShell: () => desktop });
  };
  it.each(ANSWER_CASES)('%s', async (_, answer, status, call, reason) => expect(await outcomeOf(call(clientWith(answer, status)))).toBe(reason));

  it('asks the desktop for a sandbox sign-in and takes the sandbox session it gets', async () => {
    const service = new FakeService();
    service.answers.login = () => ({ ...service.session('sandbox'), account_environment: 'sandbox' });
    const client = new AccountClient({ fetcher: service.fetcher, config: configOf(), context: noContext, desktopShell: () => true });
    const got = await client.login(ACCOUNT, '12345678');
    expect(got.profile.environment).toBe('sandbox');
    expect(service.requests[0]!.body).toEqual({ action: 'login', challenge_id: ACCOUNT, code: '12345678', accept_sandbox_login: 'true' });
  });

  it('posts to the environment asked for, only on the desktop, and not while switched off', async () => {
    const service = new FakeService();
    const desktop = new AccountClient({ fetcher: service.fetcher, config: configOf(), context: noContext, desktopShell: () => true });
    await desktop.logout(token(ACCOUNT), 'sandbox');
    expect(service.requests[0]!.url).toMatch(/\/licence\/account-sandbox\.php$/);
    expect(service.requests[0]!.body).toEqual({ action: 'logout', session_token: expect.any(String) });
    const tablet = new AccountClient({ fetcher: service.fetcher, config: configOf(), context: noContext, desktopShell: () => false });
    expect(await outcomeOf(tablet.logout(token(ACCOUNT), 'sandbox'))).toBe('network');
    const off = new AccountClient({ fetcher: service.fetcher, config: configOf(), context: noContext, enabled: false });
    expect(await outcomeOf(off.refresh('r'))).toBe('disabled');
    expect(service.requests).toHaveLength(1);
  });

  it('gives up after 15 seconds', async () => {
    vi.useFakeTimers();
    const fetcher: Fetcher = (_, init) => new Promise((_, reject) => init.signal.addEventListener('abort', () => reject(new Error('aborted'))));
    const client = new AccountClient({ fetcher, config: configOf(), context: noContext });
    const reason = outcomeOf(client.refresh('r'));
    await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS - 1);
    let settled = false;
    void reason.then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await reason).toBe('network');
    vi.useRealTimers();
  });
});

describe('the account context', () => {
  it('takes a context only with two 43-character coordinates and of the environment expected', () => {
    const config = configOf();
    expect(() => applyAccountContext({ environment: 'sandbox', publicKey: { x: 'x'.repeat(44), y: KEY } }, undefined, config)).toThrow(
      'account-context-unavailable',
    );
    expect(() => applyAccountContext({ environment: 'sandbox', publicKey: { x: KEY, y: KEY } }, 'production', config)).toThrow();
    expect(() => applyAccountContext({ environment: 'Sandbox', publicKey: { x: KEY, y: KEY } }, undefined, config)).toThrow();
    expect(config.endpoint).toMatch(/\/account\.php$/);
    applyAccountContext({ environment: 'sandbox', publicKey: { x: 'x'.repeat(43), y: KEY } }, 'sandbox', config);
    expect(config).toMatchObject({ environment: 'sandbox', publicKey: { x: 'x'.repeat(43) } });
    expect(config.endpoint).toMatch(/\/account-sandbox\.php$/);
  });

  it('loads once for all callers, tries again after a failure and anew when forced', async () => {
    const askContext = vi
      .fn()
      .mockRejectedValueOnce(new Error('x'))
      .mockResolvedValue({ environment: 'production', publicKey: { x: KEY, y: KEY } });
    const loader = createContextLoader({ config: configOf(), inShell: () => true, desktopShell: () => true, android: () => false, askContext });
    await expect(loader.load()).rejects.toThrow();
    await Promise.all([loader.load(), loader.load()]);
    expect(askContext).toHaveBeenCalledTimes(2);
    await loader.load(true);
    expect(askContext).toHaveBeenCalledTimes(3);
  });
});

/** A vault that keeps one record; `failing` makes a method fail. */
class FakeVault {
  record: unknown = null;
  calls: string[] = [];
  failing = new Set<string>();
  identity: Answer = { deviceKeyId: DEVICE_KEY_ID, platform: 'linux', publicKey: PUBLIC_KEY, trustedServerTime: 0 };
  config: AccountConfig = configOf();
  call: VaultCall = async (method, members = {}) => {
    this.calls.push(`${method}:${this.config.environment}`);
    if (this.failing.has(method)) throw new AccountError('nativeUnavailable');
    if (method === 'identity') return this.identity;
    if (method === 'sign') return { signature: 's'.repeat(96) };
    if (method === 'read') return { record: this.record };
    if (method === 'write') this.record = members.record;
    if (method === 'clear') this.record = null;
    return { ok: true };
  };
}

describe('binding the device key', () => {
  const bindAt = async (identity: Answer, serverTime: number) => {
    const service = new FakeService();
    service.answers.prove_device = { ok: true, verified: true, device_key_id: DEVICE_KEY_ID, server_time: serverTime };
    const vault = new FakeVault();
    Object.assign(vault.identity, identity);
    const client = new AccountClient({ fetcher: service.fetcher, config: vault.config, context: noContext });
    const bound = createAccountVaultClient(client, vault.call, vault.config, () => NOW);
    const session = await client.refresh('r');
    return outcomeOf(bound.bind(session).then((r) => r.trustedServerTime));
  };

  it.each([
    ['a fresh vault takes the service time', { trustedServerTime: 0 }, NOW, 'ok'],
    ['a trusted time ahead of an agreeing service is dropped', { trustedServerTime: NOW + 86400 }, NOW + 300, 'ok'],
    ['one ahead of a service 301 s off stays', { trustedServerTime: NOW + 86400 }, NOW + 301, 'ok'],
    ['a platform beyond the five', { platform: 'beos' }, NOW, 'nativeUnavailable'],
    ['a short public key', { publicKey: 'P'.repeat(86) }, NOW, 'nativeUnavailable'],
  ])('%s', async (_, identity, serverTime, reason) => expect(await bindAt(identity, serverTime)).toBe(reason));

  it('records the time each way', async () => {
    const bindTime = async (trusted: number, server: number) => {
      const service = new FakeService();
      service.answers.prove_device = { ok: true, verified: true, device_key_id: DEVICE_KEY_ID, server_time: server };
      const vault = new FakeVault();
      vault.identity.trustedServerTime = trusted;
      const client = new AccountClient({ fetcher: service.fetcher, config: vault.config, context: noContext });
      return (await createAccountVaultClient(client, vault.call, vault.config, () => NOW).bind(await client.refresh('r'))).trustedServerTime;
    };
    expect(await bindTime(NOW + 86400, NOW + 300)).toBe(NOW + 300);
    expect(await bindTime(NOW + 86400, NOW + 301)).toBe(NOW + 86400);
    expect(await bindTime(NOW - 10, NOW)).toBe(NOW);
  });

  it('refuses a proof for another key', async () => {
    const service = new FakeService();
    service.answers.prove_device = { ok: true, verified: true, device_key_id: 'E'.repeat(43), server_time: NOW };
    const vault = new FakeVault();
    const client = new AccountClient({ fetcher: service.fetcher, config: vault.config, context: noContext });
    expect(await outcomeOf(createAccountVaultClient(client, vault.call, vault.config, () => NOW).bind(await client.refresh('r')))).toBe('deviceInvalid');
  });
});

describe('the account store', () => {
  const setupStore = () => {
    const service = new FakeService();
    const vault = new FakeVault();
    const config = vault.config;
    const context = {
      load: () => Promise.resolve(),
      adopt: vi.fn(async (environment: AccountEnvironment) => void Object.assign(config, { environment, endpoint: endpointOf(environment) })),
    };
    const client = new AccountClient({ fetcher: service.fetcher, config, context, desktopShell: () => true });
    const store = createAccountStore({ client, vault: createAccountVaultClient(client, vault.call, config, () => NOW), config, context, now: () => NOW });
    const signIn = async () => {
      await store.requestLogin(' a@b.test ');
      await store.verify('12345678');
    };
    return { service, vault, config, context, store, signIn };
  };
  afterEach(() => vi.useRealTimers());

  it('signs in with the e-mail code, keeps the bound session in the vault and restores it once', async () => {
    const { service, vault, store, signIn } = setupStore();
    await signIn();
    expect(get(store)).toMatchObject({ profile: { email: 'a@b.test' }, challenge: null, busy: false, error: null });
    expect(service.actions()).toEqual(['request_login', 'login', 'device_challenge', 'prove_device']);
    expect(vault.record).toMatchObject({ version: 1, environment: 'production', deviceKeyId: DEVICE_KEY_ID, trustedServerTime: NOW });

    const again = setupStore();
    again.vault.record = vault.record;
    await again.store.restore();
    expect(again.service.actions()).toEqual(['refresh', 'device_challenge', 'prove_device']);
    expect(get(again.store).profile?.email).toBe('a@b.test');
    const calls = again.vault.calls.length;
    await again.store.restore();
    expect(again.vault.calls).toHaveLength(calls);
  });

  it.each(['1234567', '1234567a'])('refuses the code %s without asking', async (code) => {
    const { service, store } = setupStore();
    await store.requestLogin('a@b.test');
    await store.verify(code);
    expect(get(store).error).toBe('invalidCode');
    expect(service.actions()).toEqual(['request_login']);
  });

  it('logs out a sign-in that lands after it was cancelled and changes nothing', async () => {
    const { service, vault, store } = setupStore();
    await store.requestLogin('a@b.test');
    let release!: () => void;
    service.hold.login = new Promise((r) => (release = r));
    const verifying = store.verify('12345678');
    store.cancelChallenge();
    release();
    await verifying;
    await vi.waitFor(() => expect(service.actions()).toContain('logout'));
    expect(get(store)).toMatchObject({ profile: null, challenge: null, busy: false, error: null });
    expect(vault.record).toBeNull();
    expect(service.actions()).not.toContain('device_challenge');
  });

  it('signs out and clears the vault when a refresh answers for another account', async () => {
    const { service, vault, store } = setupStore();
    vault.record = await (async () => {
      const first = setupStore();
      await first.signIn();
      return first.vault.record;
    })();
    service.account = 'f'.repeat(32);
    await store.restore();
    expect(get(store)).toMatchObject({ profile: null, error: 'sessionInvalid' });
    await vi.waitFor(() => expect(vault.record).toBeNull());
    expect(service.actions()).toContain('logout');
  });

  it('logs out a sign-in the vault cannot keep and leaves the vault alone', async () => {
    const { service, vault, store, signIn } = setupStore();
    vault.failing.add('write');
    await signIn();
    expect(get(store)).toMatchObject({ profile: null, error: 'nativeUnavailable' });
    await vi.waitFor(() => expect(service.actions()).toContain('logout'));
    expect(vault.calls).not.toContain('clear:production');
  });

  it('shares one refresh among callers when the token ran out', async () => {
    const service = new FakeService();
    const vault = new FakeVault();
    let now = NOW;
    const client = new AccountClient({ fetcher: service.fetcher, config: vault.config, context: noContext, desktopShell: () => true });
    const store = createAccountStore({
      client,
      vault: createAccountVaultClient(client, vault.call, vault.config, () => now),
      config: vault.config,
      context: noContext,
      now: () => now,
    });
    await store.requestLogin('a@b.test');
    await store.verify('12345678');
    now += 3600;
    service.requests = [];
    await Promise.all([store.securityStatus(), store.requestEmailChange('new@b.test')]);
    expect(service.actions().filter((a) => a === 'refresh')).toHaveLength(1);
  });

  it('moves to the sandbox before binding a sign-in the service placed there', async () => {
    const { service, vault, context, store, signIn } = setupStore();
    service.answers.login = () => ({ ...service.session('sandbox'), account_environment: 'sandbox' });
    await signIn();
    expect(context.adopt).toHaveBeenCalledWith('sandbox', expect.any(Function));
    expect(vault.calls).toEqual(['identity:sandbox', 'sign:sandbox', 'write:sandbox']);
    expect(service.requests.find((r) => r.body.action === 'device_challenge')!.url).toMatch(/account-sandbox\.php$/);
    expect(get(store).profile?.environment).toBe('sandbox');
  });

  it('refuses the current address as the new one, in any case', async () => {
    const { service, store, signIn } = setupStore();
    await signIn();
    const before = service.requests.length;
    await store.requestEmailChange(' A@B.TEST ');
    expect(get(store).error).toBe('invalidEmail');
    expect(service.requests).toHaveLength(before);
  });

  it('keeps the second factor token and finishes the sign-in with it', async () => {
    const { service, store } = setupStore();
    service.answers.login = { ok: true, two_factor_required: true, two_factor_token: token(ACCOUNT), expires_at: NOW + 300 };
    await store.requestLogin('a@b.test');
    await store.verify('12345678');
    expect(get(store)).toMatchObject({ secondFactorExpiresAt: NOW + 300, challenge: null, profile: null });
    await store.verifySecondFactor('123456');
    expect(get(store)).toMatchObject({ secondFactorExpiresAt: null, profile: { email: 'a@b.test' } });
    expect(service.requests.find((r) => r.body.action === 'login_two_factor')!.body).toEqual({
      action: 'login_two_factor',
      two_factor_token: expect.any(String),
      factor: '123456',
    });
  });

  it('changes the address through both codes and keeps the new session bound in the vault', async () => {
    const { service, vault, store, signIn } = setupStore();
    await signIn();
    await store.requestEmailChange(' new@b.test ');
    expect(get(store)).toMatchObject({ purpose: 'emailOld', email: 'new@b.test' });
    await store.verify('11111111');
    expect(get(store)).toMatchObject({ purpose: 'emailNew', challenge: { challengeId: expect.any(String) } });
    expect(service.requests.find((r) => r.body.action === 'verify_old_email')!.body).toMatchObject({ email: 'new@b.test', code: '11111111' });
    service.requests = [];
    service.answers.change_email = () => service.session('production', 'new@b.test');
    await store.verify('22222222', '123456');
    expect(get(store)).toMatchObject({ profile: { email: 'new@b.test' }, challenge: null, purpose: null, busy: false, error: null });
    expect(service.actions()).toEqual(['change_email', 'device_challenge', 'prove_device']);
    expect(service.requests[0]!.body).toMatchObject({ code: '22222222', factor: '123456' });
    expect(vault.record).toMatchObject({ session: { profile: { email: 'new@b.test' } } });
  });

  it('signs out, clears the vault and ends the new session when the change answers for another account', async () => {
    const { service, vault, store, signIn } = setupStore();
    await signIn();
    await store.requestEmailChange('new@b.test');
    await store.verify('11111111');
    const other: Answer = {
      ...service.session('production', 'new@b.test'),
      profile: { account_id: 'f'.repeat(32), email: 'new@b.test', environment: 'production' },
    };
    service.answers.change_email = other;
    service.requests = [];
    await store.verify('22222222');
    expect(get(store)).toMatchObject({ profile: null, challenge: null, error: 'sessionInvalid' });
    await vi.waitFor(() => expect(vault.record).toBeNull());
    expect(service.actions()).toEqual(['change_email', 'logout']);
    expect(service.requests[1]!.body.session_token).toBe(other.refresh_token);
  });

  it('deletes the account after its code and clears the vault; cancelling keeps the sign-in', async () => {
    const { service, vault, store, signIn } = setupStore();
    await signIn();
    await store.requestDelete();
    expect(get(store)).toMatchObject({ purpose: 'delete', profile: { email: 'a@b.test' } });
    store.cancelChallenge();
    expect(get(store)).toMatchObject({ purpose: null, challenge: null, profile: { email: 'a@b.test' } });
    await store.requestDelete();
    await store.verify('33333333');
    expect(service.requests.at(-1)!.body).toMatchObject({ action: 'delete', code: '33333333' });
    expect(get(store)).toMatchObject({ profile: null, challenge: null, error: null });
    expect(vault.record).toBeNull();
    expect(service.requests.filter((r) => r.body.action === 'request_delete').map((r) => r.body.email)).toEqual(['a@b.test', 'a@b.test']);
  });

  it('signs out: the vault cleared and the session ended at the service', async () => {
    const { service, vault, store, signIn } = setupStore();
    await signIn();
    await store.signOut();
    expect(vault.record).toBeNull();
    expect(service.actions().at(-1)).toBe('logout');
    expect(get(store)).toMatchObject({ profile: null, error: null });
  });
});

describe('the code fields', () => {
  it.each([
    [emailCodeInput, '12 34-56a789', '12345678'],
    [recoveryInput, 'abcde-fxyz 12345-00000999', 'ABCDE-F 12345-00000999'],
    [recoveryInput, 'a'.repeat(30), 'A'.repeat(23)],
  ])('keep only what the code allows', (filter, typed, kept) => expect(filter(typed)).toBe(kept));
});
