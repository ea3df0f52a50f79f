// The account client's table of service answers and the reason (or "ok")
// each must end in, shared by the test on a fake fetcher and the test on the
// HTTPS double, which replays each answer as it stands.
import { TwoFactorRequired, type AccountClient } from './accountClient';
import type { AccountEnvironment } from './accountConfig';
import { AccountError } from './answerShapes';

export const NOW = 1_800_000_000;
export const ACCOUNT = '0123456789abcdef0123456789abcdef';

type Answer = Record<string, unknown>;
let serial = 0;
export const token = (sessionId: string) => `${sessionId}.${'t'.repeat(42)}${serial++ % 10}`;
export const hex32 = () => (serial++).toString(16).padStart(32, '0');

/** How a call ended: "ok", the AccountError's reason or "twoFactorRequired". */
export const outcomeOf = (promise: Promise<unknown>) =>
  promise.then(
    () => 'ok',
    (e: unknown) => (e instanceof AccountError ? e.reason : e instanceof TwoFactorRequired ? 'twoFactorRequired' : String(e)),
  );

/** A session answer as the service gives it. */
export function sessionAnswer(environment: AccountEnvironment, account = ACCOUNT, email = 'a@b.test'): Answer {
  const id = hex32();
  return {
    ok: true,
    access_token: token(id),
    refresh_token: token(id),
    access_expires_at: NOW + 900,
    refresh_expires_at: NOW + 86400,
    profile: { account_id: account, email, environment },
  };
}

const session = (changes: Answer = {}, profile: Answer = {}) => ({
  ...sessionAnswer('production'),
  ...changes,
  profile: { account_id: ACCOUNT, email: 'a@b.test', environment: 'production', ...profile },
});
const setup = (uri: Answer = {}, codes = Array.from({ length: 10 }, (_, i) => `AAAAA-BBBBB-CCCCC-0000${i}`)) => {
  const secret = 'A'.repeat(32);
  const q = new URLSearchParams({ secret, issuer: 'Tessaline', algorithm: 'SHA1', digits: '6', period: '30', ...uri });
  return { ok: true, setup_id: ACCOUNT, secret, uri: `otpauth://totp/Tessaline:a@b.test?${q}`, expires_at: NOW, recovery_codes: codes };
};
const challenge = (changes: Answer = {}) => ({ ok: true, challenge_id: ACCOUNT, expires_at: NOW + 600, retry_after: 0, ...changes });
const security = (changes: Answer = {}) => ({ ok: true, enabled: true, recovery_remaining: 10, ...changes });
const failure = (error: string): Answer => ({ ok: false, error });

const refresh = (c: AccountClient) => c.refresh('r');
const requestLogin = (c: AccountClient) => c.requestLogin('a@b.test');
const status = (c: AccountClient) => c.twoFactorStatus('t');

/** [case, answer, HTTP status, the call, the reason it ends in]. */
export const ANSWER_CASES: [string, unknown, number, (c: AccountClient) => Promise<unknown>, string][] = [
  ['a good session', session(), 200, refresh, 'ok'],
  ['200 with ok false', failure('code_invalid'), 200, refresh, 'invalidCode'],
  ['500 with ok true', session(), 500, refresh, 'network'],
  ['an array', [session()], 200, refresh, 'network'],
  ['no JSON', '<html>', 200, refresh, 'network'],
  ['an unknown error', failure('teapot'), 400, refresh, 'network'],
  ['an address in use', failure('email_in_use'), 409, refresh, 'emailInUse'],
  ['a sandbox address', { ok: false, error: 'email_in_use', context: 'sandbox_reserved' }, 409, refresh, 'sandboxReserved'],
  ['a service switched off', failure('account_not_configured'), 503, refresh, 'disabled'],
  ['a wrong second factor', failure('two_factor_invalid'), 401, refresh, 'twoFactorInvalid'],
  ['a second factor run out', failure('two_factor_expired'), 401, refresh, 'twoFactorExpired'],
  ['two-factor in the wrong state', failure('two_factor_state'), 409, refresh, 'twoFactorState'],
  ['two-factor not offered', failure('two_factor_unavailable'), 503, refresh, 'twoFactorUnavailable'],
  ['a disabled account', failure('account_disabled'), 403, refresh, 'disabled'],
  ['too many requests', failure('rate_limited'), 429, requestLogin, 'rateLimited'],
  ['an address refused', failure('invalid_email'), 400, requestLogin, 'invalidEmail'],
  ['a session ended', failure('session_invalid'), 401, refresh, 'sessionInvalid'],
  ['no mail sent', failure('delivery_unavailable'), 503, requestLogin, 'deliveryUnavailable'],
  ['a device refused', failure('device_invalid'), 403, refresh, 'deviceInvalid'],
  ['refresh ending with access', session({ refresh_expires_at: NOW + 900 }), 200, refresh, 'network'],
  ['an address of 190', session({}, { email: `${'a'.repeat(180)}@b.test.xy` }), 200, refresh, 'ok'],
  ['an address of 191', session({}, { email: `${'a'.repeat(181)}@b.test.xy` }), 200, refresh, 'network'],
  ['a profile of the sandbox', session({}, { environment: 'sandbox' }), 200, refresh, 'network'],
  ['a token of 75', session({ access_token: 'a'.repeat(32) + '.' + 'b'.repeat(42) }), 200, refresh, 'network'],
  ['a good challenge', challenge(), 200, requestLogin, 'ok'],
  ['a challenge id in capitals', challenge({ challenge_id: ACCOUNT.toUpperCase() }), 200, requestLogin, 'network'],
  ['a challenge id of 31', challenge({ challenge_id: ACCOUNT.slice(1) }), 200, requestLogin, 'network'],
  ['a negative wait', challenge({ retry_after: -1 }), 200, requestLogin, 'network'],
  ['a wait as text', challenge({ retry_after: '0' }), 200, requestLogin, 'network'],
  ['ten recovery codes left', security(), 200, status, 'ok'],
  ['eleven recovery codes left', security({ recovery_remaining: 11 }), 200, status, 'network'],
  ['a negative count left', security({ recovery_remaining: -1 }), 200, status, 'network'],
  ['enabled as text', security({ enabled: 'true' }), 200, status, 'network'],
  ['a good set-up', setup(), 200, (c) => c.beginTwoFactor('t', ACCOUNT, '12345678'), 'ok'],
  ['eight digits', setup({ digits: '8' }), 200, (c) => c.beginTwoFactor('t', ACCOUNT, '12345678'), 'network'],
  ['another issuer', setup({ issuer: 'Other' }), 200, (c) => c.beginTwoFactor('t', ACCOUNT, '12345678'), 'network'],
  [
    'lower-case recovery codes',
    setup(
      {},
      Array.from({ length: 10 }, (_, i) => `aaaaa-BBBBB-CCCCC-0000${i}`),
    ),
    200,
    (c) => c.beginTwoFactor('t', ACCOUNT, '1'),
    'network',
  ],
  ['repeated recovery codes', setup({}, Array(10).fill('AAAAA-BBBBB-CCCCC-00000')), 200, (c) => c.beginTwoFactor('t', ACCOUNT, '1'), 'network'],
  [
    'a second factor demanded',
    { ok: true, two_factor_required: true, two_factor_token: token(ACCOUNT), expires_at: NOW },
    200,
    (c) => c.login(ACCOUNT, '12345678'),
    'twoFactorRequired',
  ],
  [
    'a demand with a session',
    { ok: true, two_factor_required: true, two_factor_token: token(ACCOUNT), expires_at: NOW, access_token: token(ACCOUNT) },
    200,
    (c) => c.login(ACCOUNT, '12345678'),
    'network',
  ],
  ['sandbox not asked for', session({ account_environment: 'sandbox' }, { environment: 'sandbox' }), 200, (c) => c.login(ACCOUNT, '12345678'), 'network'],
  [
    'a disable leaving it on',
    { ok: true, enabled: true, recovery_remaining: 0, recovery_codes: [] },
    200,
    (c) => c.manageTwoFactor('t', ACCOUNT, '1', '2', 'disable'),
    'network',
  ],
];
