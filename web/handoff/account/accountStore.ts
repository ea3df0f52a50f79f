// The page's sign-in state and every account flow: sign-in by e-mail code
// and optional second factor, keeping the session fresh, binding the device
// key to each new session and keeping it in the native vault, e-mail change,
// deletion, two-factor management and sign-out.
//
// Every flow carries an operation number: a result that lands after a newer
// operation began is dropped, and a session it produced is logged out at the
// service. A session is used only once the device key is bound to it and
// its record is in the vault. A session, device or vault failure signs out.
import { get, writable, type Readable } from 'svelte/store';
import { accountConfig, accountContext, type AccountConfig, type ContextLoader } from './accountConfig';
import { AccountClient, TwoFactorRequired } from './accountClient';
import { AccountError, need, type Challenge, type Profile, type Security, type Session, type TwoFactorSetup } from './answerShapes';
import { createAccountVaultClient, type AccountVaultClient, type VaultRecord } from './accountVault';

export type CodePurpose = 'login' | 'emailOld' | 'emailNew' | 'delete';

export interface AccountState {
  readonly profile: Profile | null;
  readonly challenge: Challenge | null;
  readonly purpose: CodePurpose | null;
  readonly email: string;
  readonly secondFactorExpiresAt: number | null;
  readonly security: Security | null;
  readonly busy: boolean;
  readonly error: string | null;
  readonly initialized: boolean;
}

export interface AccountStore extends Readable<AccountState> {
  restore(): Promise<void>;
  requestLogin(email: string): Promise<void>;
  verify(code: string, factor?: string): Promise<void>;
  verifySecondFactor(factor: string): Promise<void>;
  securityStatus(): Promise<Security | null>;
  requestTwoFactor(): Promise<Challenge | null>;
  beginTwoFactor(challengeId: string, code: string): Promise<TwoFactorSetup | null>;
  confirmTwoFactor(setupId: string, code: string): Promise<Security | null>;
  manageTwoFactor(challengeId: string, code: string, factor: string, operation: 'recovery' | 'disable'): Promise<{ status: Security; codes: string[] } | null>;
  requestEmailChange(email: string): Promise<void>;
  requestDelete(): Promise<void>;
  signOut(): Promise<void>;
  cancelChallenge(): void;
}

export interface AccountStoreDeps {
  readonly client: AccountClient;
  readonly vault: AccountVaultClient;
  readonly config: AccountConfig;
  readonly context: ContextLoader;
  /** Unix seconds. */
  readonly now: () => number;
}

/** The public state signed out, `initialized` aside. */
export const SIGNED_OUT = {
  profile: null,
  challenge: null,
  purpose: null,
  email: '',
  secondFactorExpiresAt: null,
  security: null,
  busy: false,
  error: null,
} as const;

/** Reasons after which neither the session nor the device proof can be trusted. */
const ENDING = ['sessionInvalid', 'deviceInvalid', 'nativeUnavailable'];
// An access token this close to its end is refreshed first.
const ACCESS_MARGIN_S = 30;

/** The performance measure of a kept sign-in brought back (read, refresh, bind, write), for the benchmark. */
const RESTORE_MEASURE = 'tessaline:account-restore';

const reasonOf = (error: unknown) => (error instanceof AccountError ? error.reason : 'network');

export function createAccountStore(deps: AccountStoreDeps): AccountStore {
  const { client, vault, config, context } = deps;
  const state = writable<AccountState>({ ...SIGNED_OUT, initialized: false });
  const patch = (changes: Partial<AccountState>) => state.update((s) => ({ ...s, ...changes }));
  const reset = (error: string | null = null) => state.update((s) => ({ ...SIGNED_OUT, initialized: s.initialized, error }));

  let operation = 0;
  let sessionNumber = 0;
  let session: Session | null = null;
  let pendingFactor: { token: string; environment: Session['profile']['environment'] } | null = null;
  let refreshing: Promise<Session> | null = null;
  let restoring: Promise<void> | null = null;
  let vaultQueue: Promise<unknown> = Promise.resolve();

  const stale = () => new AccountError('network');

  /** Writes (or clears) the vault after every earlier vault step; it counts only while `stillCurrent`. */
  function persistRecord(record: VaultRecord | null, stillCurrent = () => true): Promise<void> {
    const step = vaultQueue.then(async () => {
      if (!stillCurrent()) return;
      if (record) await vault.save(record);
      else await vault.clear();
    });
    vaultQueue = step.catch(() => {});
    return step;
  }

  function endRemoteSession(ended: Session) {
    client.logout(ended.refreshToken, ended.profile.environment).catch(() => {});
  }

  /** Forgets the session and signs out in the page (not the vault). */
  function forgetSession() {
    operation += 1;
    sessionNumber += 1;
    session = null;
    pendingFactor = null;
    refreshing = null;
  }

  function failOperation(error: unknown, number: number) {
    if (number !== operation) return;
    const reason = reasonOf(error);
    if (!ENDING.includes(reason)) return patch({ busy: false, error: reason });
    forgetSession();
    if (reason !== 'nativeUnavailable') persistRecord(null).catch(() => {});
    reset(reason);
  }

  async function refreshOnce(old: Session): Promise<Session> {
    const number = sessionNumber;
    const next = await client.refresh(old.refreshToken);
    const unchanged = () => sessionNumber === number && session === old;
    try {
      const same = next.profile.accountId === old.profile.accountId && next.profile.environment === old.profile.environment;
      need(unchanged() && same, 'sessionInvalid');
      await persistRecord(await vault.bind(next), unchanged);
      need(unchanged(), 'sessionInvalid');
    } catch (error) {
      endRemoteSession(next);
      throw error;
    }
    session = next;
    return next;
  }

  /** The current session with an access token good for a while, refreshed (once for all callers) when needed. */
  async function freshSession(): Promise<Session> {
    const current = session;
    if (!current) throw new AccountError('sessionInvalid');
    if (current.accessExpiresAt > deps.now() + ACCESS_MARGIN_S) return current;
    const number = sessionNumber;
    if (!refreshing) {
      const started = refreshOnce(current);
      refreshing = started;
      started.then(
        () => void (refreshing === started && (refreshing = null)),
        () => void (refreshing === started && (refreshing = null)),
      );
    }
    const next = await refreshing;
    if (sessionNumber !== number || (session !== current && session !== next)) {
      endRemoteSession(next);
      throw new AccountError('sessionInvalid');
    }
    return next;
  }

  /** Makes a new session of a sign-in the page's: its environment, the device key bound, the record kept. */
  async function adoptSession(next: Session, number: number): Promise<void> {
    const current = () => number === operation;
    try {
      if (!current()) throw stale();
      if (next.profile.environment !== config.environment) {
        await context.adopt(next.profile.environment, current).catch(() => {
          throw new AccountError('nativeUnavailable');
        });
      }
      if (!current()) throw stale();
      const record = await vault.bind(next);
      if (!current()) throw stale();
      await persistRecord(record, current);
      if (!current()) throw stale();
    } catch (error) {
      endRemoteSession(next);
      throw error;
    }
    session = next;
    sessionNumber += 1;
  }

  async function runWithSession<T>(action: (accessToken: string) => Promise<T>, stateOf: (result: T) => Partial<AccountState> = () => ({})): Promise<T | null> {
    const s = get(state);
    if (s.busy || !s.profile || s.challenge) return null;
    const number = ++operation;
    patch({ busy: true, error: null });
    try {
      const result = await action((await freshSession()).accessToken);
      if (number !== operation) return null;
      patch({ busy: false, ...stateOf(result) });
      return result;
    } catch (error) {
      failOperation(error, number);
      return null;
    }
  }

  async function changeEmail(current: () => boolean, challengeId: string, code: string, factor: string) {
    const fresh = await freshSession();
    const next = await client.changeEmail(fresh.accessToken, challengeId, code, factor);
    try {
      need(next.profile.accountId === fresh.profile.accountId && next.profile.environment === fresh.profile.environment, 'sessionInvalid');
      await persistRecord(await vault.bind(next), current);
      if (!current()) throw stale();
    } catch (error) {
      endRemoteSession(next);
      if (current()) {
        forgetSession();
        reset(reasonOf(error));
        persistRecord(null).catch(() => {});
      }
      return;
    }
    session = next;
    sessionNumber += 1;
    patch({ profile: next.profile, email: '', challenge: null, purpose: null, busy: false });
  }

  async function deleteAccount(current: () => boolean, challengeId: string, code: string, factor: string) {
    const fresh = await freshSession();
    await client.deleteAccount(fresh.accessToken, challengeId, code, factor);
    if (!current()) return;
    forgetSession();
    reset();
    const number = operation;
    await persistRecord(null).catch((error) => {
      if (number === operation) patch({ error: reasonOf(error) });
    });
  }

  return {
    subscribe: state.subscribe,

    restore() {
      if (restoring) return restoring;
      if (get(state).initialized) return Promise.resolve();
      const number = ++operation;
      const began = performance.now();
      patch({ initialized: true, busy: true, error: null });
      const run = (async () => {
        try {
          const record = await vault.load();
          if (number !== operation) return;
          if (!record) return patch({ busy: false });
          // Every start refreshes the session, which binds the device key anew.
          session = { ...record.session, accessExpiresAt: 0 };
          sessionNumber += 1;
          patch({ profile: record.session.profile });
          await freshSession();
          if (number !== operation) return;
          patch({ busy: false });
          performance.measure(RESTORE_MEASURE, { start: began });
        } catch (error) {
          failOperation(error, number);
        }
      })();
      restoring = run.finally(() => (restoring = null));
      return restoring;
    },

    async requestLogin(email) {
      const s = get(state);
      if (s.busy || s.profile) return;
      const number = ++operation;
      patch({ busy: true, error: null, email: email.trim(), challenge: null, purpose: null });
      try {
        const challenge = await client.requestLogin(email);
        if (number === operation) patch({ challenge, purpose: 'login', busy: false });
      } catch (error) {
        failOperation(error, number);
      }
    },

    async verify(code, factor = '') {
      const s = get(state);
      if (!s.challenge || !s.purpose || s.busy) return;
      if (!/^\d{8}$/.test(code)) return patch({ error: 'invalidCode' });
      const number = operation;
      const current = () => number === operation;
      const { challengeId } = s.challenge;
      patch({ busy: true, error: null });
      try {
        if (s.purpose === 'login') {
          const next = await client.login(challengeId, code);
          await adoptSession(next, number);
          patch({ profile: next.profile, challenge: null, purpose: null, busy: false });
        } else if (s.purpose === 'emailOld') {
          const fresh = await freshSession();
          const challenge = await client.verifyOldEmail(fresh.accessToken, s.email, challengeId, code);
          if (current()) patch({ challenge, purpose: 'emailNew', busy: false });
        } else if (s.purpose === 'emailNew') {
          await changeEmail(current, challengeId, code, factor);
        } else {
          await deleteAccount(current, challengeId, code, factor);
        }
      } catch (error) {
        if (!(error instanceof TwoFactorRequired)) return failOperation(error, number);
        if (!current()) return;
        pendingFactor = { token: error.token, environment: error.environment };
        patch({ challenge: null, purpose: null, secondFactorExpiresAt: error.expiresAt, busy: false });
      }
    },

    async verifySecondFactor(factor) {
      const s = get(state);
      if (!pendingFactor || s.secondFactorExpiresAt === null || s.busy) return;
      const number = operation;
      const { token, environment } = pendingFactor;
      patch({ busy: true, error: null });
      try {
        const next = await client.loginTwoFactor(token, factor, environment !== config.environment ? environment : undefined);
        await adoptSession(next, number);
        pendingFactor = null;
        patch({ profile: next.profile, secondFactorExpiresAt: null, busy: false });
      } catch (error) {
        failOperation(error, number);
      }
    },

    securityStatus: () =>
      runWithSession(
        (token) => client.twoFactorStatus(token),
        (security) => ({ security }),
      ),
    requestTwoFactor: () => runWithSession((token) => client.requestTwoFactor(token)),
    beginTwoFactor: (challengeId, code) => runWithSession((token) => client.beginTwoFactor(token, challengeId, code)),
    confirmTwoFactor: (setupId, code) =>
      runWithSession(
        (token) => client.confirmTwoFactor(token, setupId, code),
        (security) => ({ security }),
      ),
    manageTwoFactor: (challengeId, code, factor, op) =>
      runWithSession(
        (token) => client.manageTwoFactor(token, challengeId, code, factor, op),
        ({ status }) => ({ security: status }),
      ),

    async requestEmailChange(email) {
      const s = get(state);
      if (s.busy || !s.profile || s.challenge) return;
      const address = email.trim();
      if (!address || address.toLowerCase() === s.profile.email.toLowerCase()) return patch({ error: 'invalidEmail' });
      const number = ++operation;
      patch({ busy: true, error: null, email: address });
      try {
        const challenge = await client.requestEmailChange((await freshSession()).accessToken);
        if (number === operation) patch({ challenge, purpose: 'emailOld', busy: false });
      } catch (error) {
        failOperation(error, number);
      }
    },

    async requestDelete() {
      const s = get(state);
      if (s.busy || !s.profile) return;
      const number = operation;
      patch({ busy: true, error: null });
      try {
        const challenge = await client.requestDelete((await freshSession()).accessToken, s.profile.email);
        if (number === operation) patch({ challenge, purpose: 'delete', busy: false });
      } catch (error) {
        failOperation(error, number);
      }
    },

    async signOut() {
      const old = session;
      forgetSession();
      reset();
      const number = operation;
      const failed = (error: unknown) => {
        if (number === operation) patch({ error: reasonOf(error) });
      };
      await persistRecord(null).catch(failed);
      if (old) await client.logout(old.refreshToken, old.profile.environment).catch(failed);
    },

    cancelChallenge() {
      operation += 1;
      pendingFactor = null;
      patch({ challenge: null, purpose: null, secondFactorExpiresAt: null, busy: false, error: null });
    },
  };
}

let shared: AccountStore | null = null;

/** The page's account store. */
export function accountStore(): AccountStore {
  if (!shared) {
    const client = new AccountClient();
    shared = createAccountStore({
      client,
      vault: createAccountVaultClient(client),
      config: accountConfig,
      context: accountContext,
      now: () => Math.floor(Date.now() / 1000),
    });
  }
  return shared;
}
