// The page's side of the account vault (the account_native command): the
// device identity, binding the device key to a session by a signed service
// challenge, and reading, writing and clearing the session record. Every
// failure is the reason "nativeUnavailable"; the device proof may also fail
// with "deviceInvalid".
import { invoke } from '../../platform/ipc';
import { isShell } from '../../platform/platform';
import { accountConfig, accountContext, type AccountConfig, type AccountEnvironment, type ContextLoader } from './accountConfig';
import type { AccountClient } from './accountClient';
import { AccountError, BASE64URL43, HEX32, isEmail, isInteger, isObject, isToken, need, type Answer, type Session } from './answerShapes';

/** The session record the vault keeps. */
export interface VaultRecord {
  readonly version: 1;
  readonly environment: AccountEnvironment;
  readonly deviceKeyId: string;
  readonly trustedServerTime: number;
  readonly session: Session;
}

export interface DeviceIdentity {
  readonly deviceKeyId: string;
  readonly platform: string;
  readonly publicKey: string;
  readonly trustedServerTime: number;
}

export type VaultCall = (method: string, members?: Record<string, unknown>) => Promise<Answer>;

const PLATFORMS = ['windows', 'macos', 'ios', 'android', 'linux'];
const PUBLIC_KEY = /^[A-Za-z0-9_-]{87}$/;
const SIGNATURE = /^[A-Za-z0-9_-]{80,128}$/;
/** How far the service's time may lie from the device clock and still count as agreeing with it. */
export const CLOCK_AGREEMENT_S = 300;

const unavailable = () => new AccountError('nativeUnavailable');

/** Calls the vault for the configured environment. */
export function createVaultCall(config: AccountConfig, context: ContextLoader, inShell: () => boolean, send: (payload: object) => Promise<unknown>): VaultCall {
  return async (method, members = {}) => {
    try {
      if (!inShell()) throw unavailable();
      await context.load();
      const answer = await send({ method, environment: config.environment, ...members });
      if (!isObject(answer)) throw unavailable();
      return answer;
    } catch {
      throw unavailable();
    }
  };
}

export const accountVaultCall = createVaultCall(
  accountConfig,
  accountContext,
  () => isShell(),
  (payload) => invoke('account_native', { payload }),
);

/** The record when it passes every rule of the vault's, else "nativeUnavailable". */
export function checkVaultRecord(record: unknown, config: AccountConfig = accountConfig): VaultRecord {
  const r = record as Partial<VaultRecord> | null;
  const s = r?.session as Partial<Session> | undefined;
  const p = s?.profile;
  const valid =
    isObject(r) &&
    r.version === 1 &&
    r.environment === config.environment &&
    typeof r.deviceKeyId === 'string' &&
    BASE64URL43.test(r.deviceKeyId) &&
    isInteger(r.trustedServerTime) &&
    r.trustedServerTime > 0 &&
    isObject(s) &&
    isObject(p) &&
    p.environment === r.environment &&
    typeof p.accountId === 'string' &&
    HEX32.test(p.accountId) &&
    isEmail(p.email) &&
    isToken(s.accessToken) &&
    isToken(s.refreshToken) &&
    s.accessToken.slice(0, 32) === s.refreshToken.slice(0, 32) &&
    isInteger(s.accessExpiresAt) &&
    isInteger(s.refreshExpiresAt) &&
    s.refreshExpiresAt > s.accessExpiresAt;
  if (!valid) throw unavailable();
  return r as VaultRecord;
}

export interface AccountVaultClient {
  identity(): Promise<DeviceIdentity>;
  load(): Promise<VaultRecord | null>;
  bind(session: Session): Promise<VaultRecord>;
  save(record: VaultRecord): Promise<void>;
  clear(): Promise<void>;
}

export function createAccountVaultClient(
  client: AccountClient,
  call: VaultCall = accountVaultCall,
  config: AccountConfig = accountConfig,
  nowSeconds: () => number = () => Math.floor(Date.now() / 1000),
): AccountVaultClient {
  async function identity(): Promise<DeviceIdentity> {
    const a = await call('identity');
    const valid =
      typeof a.platform === 'string' &&
      PLATFORMS.includes(a.platform) &&
      typeof a.deviceKeyId === 'string' &&
      BASE64URL43.test(a.deviceKeyId) &&
      isInteger(a.trustedServerTime) &&
      a.trustedServerTime >= 0;
    need(valid, 'nativeUnavailable');
    return a as unknown as DeviceIdentity;
  }
  return {
    identity,
    async load() {
      const { record } = await call('read');
      return record === null ? null : checkVaultRecord(record, config);
    },
    async bind(session) {
      const who = await identity();
      need(typeof who.publicKey === 'string' && PUBLIC_KEY.test(who.publicKey), 'nativeUnavailable');
      const challenge = await client.deviceChallenge(session, who.publicKey, who.platform);
      const { signature } = await call('sign', { challenge });
      need(typeof signature === 'string' && SIGNATURE.test(signature), 'nativeUnavailable');
      const serverTime = await client.proveDevice(session, challenge, signature, who.deviceKeyId);
      // A service time that agrees with the device clock is trusted alone: a
      // trusted time left too far ahead by a clock that was once wrong
      // would otherwise lock every new sign-in out until it is reached.
      const agrees = Math.abs(serverTime - nowSeconds()) <= CLOCK_AGREEMENT_S;
      const trustedServerTime = agrees ? serverTime : Math.max(serverTime, who.trustedServerTime);
      return checkVaultRecord({ version: 1, environment: config.environment, deviceKeyId: who.deviceKeyId, trustedServerTime, session }, config);
    },
    async save(record) {
      checkVaultRecord(record, config);
      need((await call('write', { record })).ok === true, 'nativeUnavailable');
    },
    async clear() {
      need((await call('clear')).ok === true, 'nativeUnavailable');
    },
  };
}
