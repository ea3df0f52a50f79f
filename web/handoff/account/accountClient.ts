// The account service client: every account operation is one POST of a JSON
// object naming its action to the environment's endpoint, answered by one
// JSON object with `ok` true and the action's members (each checked before
// use, answerShapes.ts) or an error code, which becomes an AccountError
// reason. Each request is aborted after 15 seconds.
//
//   const client = new AccountClient();
//   const challenge = await client.requestLogin('a@b.example');
import { invoke } from '../../platform/ipc';
import { isIPad, isShell } from '../../platform/platform';
import { shellFetch } from '../../platform/shellHttp';
import { accountConfig, accountContext, isDesktopShell, type AccountConfig, type AccountEnvironment, type ContextLoader } from './accountConfig';
import {
  AccountError,
  BASE64URL43,
  challengeOf,
  HEX32,
  isInteger,
  isObject,
  isToken,
  need,
  profileOf,
  recoveryCodesOf,
  securityOf,
  sessionOf,
  setupOf,
  type Answer,
  type Challenge,
  type Profile,
  type Security,
  type Session,
  type TwoFactorSetup,
} from './answerShapes';

export const REQUEST_TIMEOUT_MS = 15_000;

export interface HttpAnswer {
  readonly status: number;
  text(): Promise<string>;
}

export type Fetcher = (url: string, init: { method: string; headers: Record<string, string>; body: string; signal: AbortSignal }) => Promise<HttpAnswer>;

/** The sign-in asks for a second factor. */
export class TwoFactorRequired extends Error {
  constructor(
    readonly token: string,
    readonly expiresAt: number,
    readonly environment: AccountEnvironment,
  ) {
    super('two-factor-required');
  }
}

/** What the vault signs to bind the device key to a session. */
export interface DeviceChallenge {
  readonly environment: AccountEnvironment;
  readonly accountId: string;
  readonly sessionId: string;
  readonly publicKey: string;
  readonly challengeId: string;
  readonly nonce: string;
}

const REASONS: Record<string, string> = {
  two_factor_invalid: 'twoFactorInvalid',
  two_factor_expired: 'twoFactorExpired',
  two_factor_state: 'twoFactorState',
  two_factor_unavailable: 'twoFactorUnavailable',
  account_disabled: 'disabled',
  account_not_configured: 'disabled',
  rate_limited: 'rateLimited',
  invalid_email: 'invalidEmail',
  email_in_use: 'emailInUse',
  code_invalid: 'invalidCode',
  session_invalid: 'sessionInvalid',
  delivery_unavailable: 'deliveryUnavailable',
  device_invalid: 'deviceInvalid',
};

function reasonOf(answer: Answer): string {
  if (answer.error === 'email_in_use' && answer.context === 'sandbox_reserved') return 'sandboxReserved';
  return (typeof answer.error === 'string' && Object.hasOwn(REASONS, answer.error) && REASONS[answer.error]) || 'network';
}

/** The transport of this page: the shell's HTTP client on the desktop, account_http on an iPad, else fetch. */
export const defaultFetcher: Fetcher = async (url, init) => {
  if (isShell() && isIPad()) {
    const answer = await invoke<{ status?: unknown; body?: unknown }>('account_http', { payload: JSON.parse(init.body) });
    const status = answer?.status;
    if (!isInteger(status) || status < 200 || status > 599) throw new AccountError('network');
    return { status, text: async () => JSON.stringify(answer.body) };
  }
  if (isShell()) return shellFetch(url, init);
  return fetch(url, { ...init, credentials: 'omit', cache: 'no-store', redirect: 'error' });
};

export interface AccountClientOptions {
  readonly fetcher?: Fetcher;
  readonly enabled?: boolean;
  readonly config?: AccountConfig;
  readonly context?: ContextLoader;
  readonly desktopShell?: () => boolean;
}

export class AccountClient {
  private readonly fetcher: Fetcher;
  private readonly enabled: boolean;
  private readonly config: AccountConfig;
  private readonly context: ContextLoader;
  private readonly desktopShell: () => boolean;

  constructor(options: AccountClientOptions = {}) {
    this.config = options.config ?? accountConfig;
    this.fetcher = options.fetcher ?? defaultFetcher;
    this.enabled = options.enabled ?? this.config.enabled;
    this.context = options.context ?? accountContext;
    this.desktopShell = options.desktopShell ?? isDesktopShell;
  }

  /** Posts one action; the checked-for-ok answer object, or an AccountError. */
  async post(action: string, members: Record<string, string>, environment?: AccountEnvironment): Promise<Answer> {
    if (!this.enabled) throw new AccountError('disabled');
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), REQUEST_TIMEOUT_MS);
    try {
      await this.context.load();
      if (environment && environment !== this.config.environment && !this.desktopShell()) throw new AccountError('network');
      const url = environment
        ? this.config.endpoint.replace(/account(-sandbox)?\.php$/, environment === 'sandbox' ? 'account-sandbox.php' : 'account.php')
        : this.config.endpoint;
      const response = await this.fetcher(url, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ action, ...members }),
        signal: abort.signal,
      });
      const answer: unknown = JSON.parse(await response.text());
      need(isObject(answer));
      if (response.status < 200 || response.status > 299 || answer.ok !== true) throw new AccountError(reasonOf(answer));
      return answer;
    } catch (error) {
      throw error instanceof AccountError ? error : new AccountError('network');
    } finally {
      clearTimeout(timer);
    }
  }

  async requestLogin(email: string): Promise<Challenge> {
    await this.context.load(true).catch(() => {
      throw new AccountError('network');
    });
    return challengeOf(await this.post('request_login', { email: email.trim() }));
  }

  /** A session, or TwoFactorRequired when the account demands a second factor. */
  async login(challengeId: string, code: string): Promise<Session> {
    await this.context.load().catch(() => {
      throw new AccountError('network');
    });
    const acceptSandbox = this.desktopShell() && this.config.environment === 'production';
    const answer = await this.post('login', { challenge_id: challengeId, code, ...(acceptSandbox && { accept_sandbox_login: 'true' }) });
    let environment = this.config.environment;
    if (Object.hasOwn(answer, 'account_environment')) {
      need(acceptSandbox && answer.account_environment === 'sandbox');
      environment = 'sandbox';
    }
    if (answer.two_factor_required === true) {
      need(isToken(answer.two_factor_token) && isInteger(answer.expires_at));
      need(!Object.hasOwn(answer, 'access_token') && !Object.hasOwn(answer, 'refresh_token'));
      throw new TwoFactorRequired(answer.two_factor_token, answer.expires_at, environment);
    }
    return sessionOf(answer, environment);
  }

  async loginTwoFactor(token: string, factor: string, environment?: AccountEnvironment): Promise<Session> {
    const answer = await this.post('login_two_factor', { two_factor_token: token, factor }, environment);
    return sessionOf(answer, environment ?? this.config.environment);
  }

  async refresh(refreshToken: string): Promise<Session> {
    return sessionOf(await this.post('refresh', { refresh_token: refreshToken }), this.config.environment);
  }

  async getProfile(accessToken: string): Promise<Profile> {
    return profileOf(await this.post('profile', { access_token: accessToken }), this.config.environment);
  }

  async logout(refreshToken: string, environment: AccountEnvironment): Promise<void> {
    need((await this.post('logout', { session_token: refreshToken }, environment)).signed_out === true);
  }

  async requestEmailChange(accessToken: string): Promise<Challenge> {
    return challengeOf(await this.post('request_email_change', { access_token: accessToken }));
  }

  async verifyOldEmail(accessToken: string, email: string, challengeId: string, code: string): Promise<Challenge> {
    return challengeOf(await this.post('verify_old_email', { access_token: accessToken, email, challenge_id: challengeId, code }));
  }

  async changeEmail(accessToken: string, challengeId: string, code: string, factor = ''): Promise<Session> {
    const members = { access_token: accessToken, challenge_id: challengeId, code, ...(factor && { factor }) };
    return sessionOf(await this.post('change_email', members), this.config.environment);
  }

  async requestDelete(accessToken: string, email: string): Promise<Challenge> {
    return challengeOf(await this.post('request_delete', { access_token: accessToken, email }));
  }

  async deleteAccount(accessToken: string, challengeId: string, code: string, factor = ''): Promise<void> {
    const members = { access_token: accessToken, challenge_id: challengeId, code, ...(factor && { factor }) };
    need((await this.post('delete', members)).deleted === true);
  }

  async twoFactorStatus(accessToken: string): Promise<Security> {
    return securityOf(await this.post('two_factor_status', { access_token: accessToken }));
  }

  async requestTwoFactor(accessToken: string): Promise<Challenge> {
    return challengeOf(await this.post('request_two_factor', { access_token: accessToken }));
  }

  async beginTwoFactor(accessToken: string, challengeId: string, code: string): Promise<TwoFactorSetup> {
    return setupOf(await this.post('begin_two_factor', { access_token: accessToken, challenge_id: challengeId, code }));
  }

  async confirmTwoFactor(accessToken: string, setupId: string, code: string): Promise<Security> {
    const security = securityOf(await this.post('confirm_two_factor', { access_token: accessToken, setup_id: setupId, code }));
    need(security.enabled);
    return security;
  }

  async manageTwoFactor(
    accessToken: string,
    challengeId: string,
    code: string,
    factor: string,
    operation: 'recovery' | 'disable',
  ): Promise<{ status: Security; codes: string[] }> {
    const answer = await this.post('manage_two_factor', { access_token: accessToken, challenge_id: challengeId, code, factor, operation });
    const status = securityOf(answer);
    need(status.enabled === (operation === 'recovery'));
    return { status, codes: recoveryCodesOf(answer, operation === 'recovery' ? 10 : 0) };
  }

  async deviceChallenge(session: Session, publicKey: string, platform: string): Promise<DeviceChallenge> {
    const { profile, accessToken } = session;
    const a = await this.post('device_challenge', { access_token: accessToken, public_key: publicKey, platform }, profile.environment);
    const valid =
      a.environment === profile.environment &&
      a.account_id === profile.accountId &&
      a.session_id === accessToken.slice(0, 32) &&
      a.public_key === publicKey &&
      typeof a.challenge_id === 'string' &&
      HEX32.test(a.challenge_id) &&
      typeof a.nonce === 'string' &&
      BASE64URL43.test(a.nonce) &&
      isInteger(a.expires_at);
    need(valid, 'deviceInvalid');
    return {
      environment: profile.environment,
      accountId: profile.accountId,
      sessionId: a.session_id as string,
      publicKey,
      challengeId: a.challenge_id as string,
      nonce: a.nonce as string,
    };
  }

  /** The service's time once it verified the device's signature. */
  async proveDevice(session: Session, challenge: DeviceChallenge, signature: string, deviceKeyId: string): Promise<number> {
    const members = { access_token: session.accessToken, challenge_id: challenge.challengeId, nonce: challenge.nonce, signature };
    const a = await this.post('prove_device', members, session.profile.environment);
    need(a.verified === true && a.device_key_id === deviceKeyId && isInteger(a.server_time) && a.server_time > 0, 'deviceInvalid');
    return a.server_time as number;
  }
}
