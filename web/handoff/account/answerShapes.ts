// The checks every account service answer passes before any of it is used:
// each gives the page's form of a shape, or throws AccountError "network"
// (or the reason given).
import type { AccountEnvironment } from './accountConfig';

export type AccountReason = string;

/** The failure of every account operation; `reason` selects the message "account.error." + reason. */
export class AccountError extends Error {
  constructor(readonly reason: AccountReason) {
    super(`account.${reason}`);
  }
}

export interface Profile {
  readonly accountId: string;
  readonly email: string;
  readonly environment: AccountEnvironment;
}

export interface Session {
  readonly profile: Profile;
  readonly accessToken: string;
  readonly refreshToken: string;
  readonly accessExpiresAt: number;
  readonly refreshExpiresAt: number;
}

export interface Challenge {
  readonly challengeId: string;
  readonly expiresAt: number;
  readonly retryAfter: number;
}

export interface Security {
  readonly enabled: boolean;
  readonly recoveryRemaining: number;
}

export interface TwoFactorSetup {
  readonly setupId: string;
  readonly secret: string;
  readonly uri: string;
  readonly expiresAt: number;
  readonly recoveryCodes: readonly string[];
}

export type Answer = Record<string, unknown>;

export const HEX32 = /^[0-9a-f]{32}$/;
export const BASE64URL43 = /^[A-Za-z0-9_-]{43}$/;
const TOKEN = /^[0-9a-f]{32}\.[A-Za-z0-9_-]{43}$/;
const RECOVERY_CODE = /^[0-9A-F]{5}(-[0-9A-F]{5}){3}$/;

export function need(condition: unknown, reason: AccountReason = 'network'): asserts condition {
  if (!condition) throw new AccountError(reason);
}

export const isObject = (value: unknown): value is Answer => typeof value === 'object' && value !== null && !Array.isArray(value);
export const isInteger = (value: unknown): value is number => Number.isSafeInteger(value);
export const isToken = (value: unknown): value is string => typeof value === 'string' && TOKEN.test(value);
export const isEmail = (value: unknown): value is string => typeof value === 'string' && value.length <= 190 && value.includes('@');

export function profileOf(answer: Answer, environment: AccountEnvironment): Profile {
  const p = answer.profile;
  need(isObject(p) && typeof p.account_id === 'string' && HEX32.test(p.account_id) && isEmail(p.email) && p.environment === environment);
  return { accountId: p.account_id as string, email: p.email as string, environment };
}

export function sessionOf(answer: Answer, environment: AccountEnvironment): Session {
  const { access_token, refresh_token, access_expires_at, refresh_expires_at } = answer;
  need(isToken(access_token) && isToken(refresh_token));
  need(isInteger(access_expires_at) && isInteger(refresh_expires_at) && refresh_expires_at > access_expires_at);
  return {
    profile: profileOf(answer, environment),
    accessToken: access_token,
    refreshToken: refresh_token,
    accessExpiresAt: access_expires_at,
    refreshExpiresAt: refresh_expires_at,
  };
}

export function challengeOf(answer: Answer): Challenge {
  const { challenge_id, expires_at, retry_after } = answer;
  need(typeof challenge_id === 'string' && HEX32.test(challenge_id) && isInteger(expires_at) && isInteger(retry_after) && retry_after >= 0);
  return { challengeId: challenge_id, expiresAt: expires_at, retryAfter: retry_after };
}

export function securityOf(answer: Answer): Security {
  const { enabled, recovery_remaining } = answer;
  need(typeof enabled === 'boolean' && isInteger(recovery_remaining) && recovery_remaining >= 0 && recovery_remaining <= 10);
  return { enabled, recoveryRemaining: recovery_remaining };
}

export function recoveryCodesOf(answer: Answer, count: number): string[] {
  const codes = answer.recovery_codes;
  need(Array.isArray(codes) && codes.length === count && codes.every((c) => typeof c === 'string' && RECOVERY_CODE.test(c)));
  need(new Set(codes).size === count);
  return codes as string[];
}

export function setupOf(answer: Answer): TwoFactorSetup {
  const { setup_id, secret, uri, expires_at } = answer;
  need(typeof setup_id === 'string' && HEX32.test(setup_id) && typeof secret === 'string' && /^[A-Z2-7]{32}$/.test(secret));
  need(isInteger(expires_at) && typeof uri === 'string' && URL.canParse(uri));
  const url = new URL(uri);
  const q = url.searchParams;
  need(url.protocol === 'otpauth:' && url.host === 'totp');
  need(q.get('secret') === secret && q.get('issuer') === 'Tessaline' && q.get('algorithm') === 'SHA1' && q.get('digits') === '6' && q.get('period') === '30');
  return { setupId: setup_id, secret, uri, expiresAt: expires_at, recoveryCodes: recoveryCodesOf(answer, 10) };
}
