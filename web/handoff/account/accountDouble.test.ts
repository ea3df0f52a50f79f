// The account client over HTTPS against the service double: the answer
// table replayed through its knobs, the sandbox placement and one real
// sign-in with a device proof signed here as the vault would.
import { createHash, generateKeyPairSync, sign } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { request } from 'node:https';
import { afterAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { startDouble, type AccountDouble } from '../../../tests/doubles/account-double.mjs';
import { AccountClient, REQUEST_TIMEOUT_MS, type Fetcher, type HttpAnswer } from './accountClient';
import type { AccountConfig } from './accountConfig';
import { ANSWER_CASES, outcomeOf } from './clientCases';

const started = await startDouble({ hosts: ['localhost'] }).then(
  (double) => ({ double, why: '' }),
  (error: unknown) => ({ double: null, why: String(error) }),
);
if (!started.double) console.warn(`SKIPPED the account client against the double: ${started.why}`);
const double = started.double as AccountDouble;
afterAll(() => double?.close());

/** A fetcher over node:https that trusts only the double's CA and follows no redirect. */
function fetcherTrusting(caFile: string): Fetcher {
  const ca = readFileSync(caFile);
  return (url, init) =>
    new Promise<HttpAnswer>((resolve, reject) => {
      const req = request(url, { method: init.method, headers: init.headers, ca, signal: init.signal }, (res) => {
        let body = '';
        res.setEncoding('utf8');
        res.on('data', (chunk: string) => (body += chunk));
        res.on('end', () => resolve({ status: res.statusCode ?? 0, text: async () => body }));
        res.on('error', reject);
      });
      req.on('error', reject);
      req.end(init.body);
    });
}

describe.skipIf(!double)('the account client against the double', () => {
  const fetcher = double ? fetcherTrusting(double.caFile) : undefined;
  const hook = async (path: string, body?: unknown) => {
    const answer = await fetcher!(`${double.url}/__double/${path}`, {
      method: body === undefined ? 'GET' : 'POST',
      headers: {},
      body: body === undefined ? '' : JSON.stringify(body),
      signal: new AbortController().signal,
    });
    return JSON.parse(await answer.text()) as Record<string, unknown>;
  };
  const clientOf = (desktop = false) => {
    const config: AccountConfig = { enabled: true, environment: 'production', endpoint: `${double.url}/licence/account.php`, publicKey: { x: '', y: '' } };
    const context = { load: () => Promise.resolve(), adopt: () => Promise.resolve() };
    return new AccountClient({ fetcher, config, context, desktopShell: () => desktop });
  };
  const codeSentTo = async (email: string) => String((await hook(`mail?email=${encodeURIComponent(email)}`)).code);
  beforeEach(() => hook('reset', {}));

  // Every action answers the case's answer, so the call the row makes gets it whichever action it posts.
  const ACTIONS = ['refresh', 'request_login', 'login', 'two_factor_status', 'begin_two_factor', 'manage_two_factor'];
  it.each(ANSWER_CASES)('%s', async (_, answer, status, call, reason) => {
    await hook('knobs', { status, answers: Object.fromEntries(ACTIONS.map((action) => [action, answer])) });
    expect(await outcomeOf(call(clientOf()))).toBe(reason);
  });

  it('refuses a wrong e-mail code and places a sandbox address only where the sandbox is accepted', async () => {
    await hook('knobs', { sandboxEmails: ['s@b.test'] });
    const signIn = async (client: AccountClient, email: string, wrongCode = false) => {
      const challenge = await client.requestLogin(email);
      const code = await codeSentTo(email);
      return client.login(challenge.challengeId, wrongCode ? String((Number(code) + 1) % 1e8).padStart(8, '0') : code);
    };
    expect(await outcomeOf(signIn(clientOf(), 'a@b.test', true))).toBe('invalidCode');
    expect(await outcomeOf(signIn(clientOf(), 's@b.test'))).toBe('sandboxReserved');
    expect((await signIn(clientOf(true), 's@b.test')).profile).toMatchObject({ email: 's@b.test', environment: 'sandbox' });
  });

  it('gives up on a service that has not answered after 15 seconds', async () => {
    await hook('knobs', { delayMs: 4 * REQUEST_TIMEOUT_MS });
    // Only the timers are faked (the double's delay too); the request itself goes over the network.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      const logged = double.state().log.length;
      const outcome = outcomeOf(clientOf().refresh('r'));
      while (double.state().log.length === logged) await new Promise((r) => setImmediate(r));
      await vi.advanceTimersByTimeAsync(REQUEST_TIMEOUT_MS - 1);
      let settled = false;
      void outcome.then(() => (settled = true));
      await new Promise((r) => setImmediate(r));
      expect(settled).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      expect(await outcome).toBe('network');
    } finally {
      vi.useRealTimers();
    }
  });

  it('signs in with the mailed code and binds a device key the service verifies', async () => {
    const client = clientOf(true);
    const challenge = await client.requestLogin(' a@b.test ');
    const session = await client.login(challenge.challengeId, await codeSentTo('a@b.test'));
    expect(session.profile).toMatchObject({ email: 'a@b.test', environment: 'production' });

    const { publicKey, privateKey } = generateKeyPairSync('ec', { namedCurve: 'P-256' });
    const point = publicKey.export({ format: 'der', type: 'spki' }).subarray(-65);
    const publicText = point.toString('base64url');
    const device = await client.deviceChallenge(session, publicText, 'linux');
    const message = ['kiv-account-device-v1', device.environment, 'bind', device.accountId, device.sessionId, device.challengeId, device.nonce, publicText];
    const signature = sign('sha256', Buffer.from(message.join('\n')), { key: privateKey, dsaEncoding: 'der' }).toString('base64url');
    const keyId = createHash('sha256').update(point).digest('base64url');
    const serverTime = await client.proveDevice(session, device, signature, keyId);
    expect(Math.abs(serverTime - Date.now() / 1000)).toBeLessThan(5);
    expect(await outcomeOf(client.proveDevice(session, device, signature, keyId))).toBe('deviceInvalid');

    const next = await client.refresh(session.refreshToken);
    expect(next.profile).toEqual(session.profile);
    expect(await outcomeOf(client.refresh(session.refreshToken))).toBe('sessionInvalid');
  });
});
