// A stand-in for the maker's server in tests: the account service (both
// environments, the twenty actions) and the update host, over HTTPS with a
// certificate of a test CA made for each run. Node's built-in modules only;
// certificates come from the openssl tool.
//
//   import { startDouble } from '../doubles/account-double.mjs';
//   const double = await startDouble({ hosts: ['localhost'], keys: 'build/account' });
//   double.url;                       // "https://localhost:43127"
//   double.caFile;                    // PEM of the run's CA: trust it, or bind it over the system's bundle
//   await double.close();
//
// Or as a process: node tests/doubles/account-double.mjs --hosts a,b --keys build/account [--port 443]
// prints one JSON line {port, caFile} once it listens.
//
// Test hooks, outside the service base (the page's fetch cannot reach them):
//   GET  /__double/mail?email=<address>   {code}: the last e-mail code sent there
//   GET  /__double/totp?email=<address>   {code}: the authenticator's current code
//   GET  /__double/log                    [{method, path, action, accept, cacheControl}]: every request so far
//   POST /__double/knobs {…}              sets knobs (below); POST /__double/reset forgets everything
// Knobs: status (HTTP status of every account answer), delayMs, clockOffset
// (seconds added to the service's time), answers {action: object} (the answer
// of an action replaced as it stands: bad shapes and error codes),
// sandboxEmails [address] (accounts the service places in the sandbox), and
// manifest {status, body, json, size} for the update host (size pads the
// JSON with spaces to exactly that many bytes).
import { execFileSync } from 'node:child_process';
import {
  createHash,
  createHmac,
  createPrivateKey,
  createPublicKey,
  generateKeyPairSync,
  randomBytes,
  randomInt,
  sign,
  verify,
} from 'node:crypto';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const ENVIRONMENTS = { '/licence/account.php': 'production', '/licence/account-sandbox.php': 'sandbox' };
export const MANIFEST_PATH = '/tessa-line/desktop-updates.json';
const ACCESS_SECONDS = 900;
const REFRESH_SECONDS = 30 * 86400;
const MEMBERSHIP_SECONDS = 7 * 86400;

const b64url = (bytes) => Buffer.from(bytes).toString('base64url');
const hexId = () => randomBytes(16).toString('hex');
const nonce = () => b64url(randomBytes(32));
const sha256 = (data) => createHash('sha256').update(data).digest();

// A CA and a server certificate for `hosts` (names or IP addresses), made
// with the openssl tool in a folder of this run.
export function makeTestCertificates(hosts) {
  const folder = mkdtempSync(join(tmpdir(), 'account-double-'));
  const file = (name) => join(folder, name);
  const run = (...args) => execFileSync('openssl', args, { stdio: ['ignore', 'ignore', 'pipe'] });
  const ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];
  run('req', '-x509', ...ec, '-days', '2', '-subj', '/CN=Tessaline test CA', '-keyout', file('ca.key'), '-out', file('ca.pem'));
  run('req', ...ec, '-subj', `/CN=${hosts[0]}`, '-keyout', file('server.key'), '-out', file('server.csr'));
  const names = hosts.map((h) => (/^[\d.]+$/.test(h) ? `IP:${h}` : `DNS:${h}`)).join(',');
  writeFileSync(file('ext.cnf'), `subjectAltName=${names}\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n`);
  run('x509', '-req', '-in', file('server.csr'), '-CA', file('ca.pem'), '-CAkey', file('ca.key'), '-CAcreateserial',
    '-days', '2', '-extfile', file('ext.cnf'), '-out', file('server.pem'));
  return { folder, caFile: file('ca.pem'), keyFile: file('server.key'), certFile: file('server.pem') };
}

// RFC 6238 code (SHA-1, 6 digits, 30 s) of a Base32 secret at `seconds`.
export function totp(secret, seconds) {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
  let bits = '';
  for (const c of secret) bits += alphabet.indexOf(c).toString(2).padStart(5, '0');
  const key = Buffer.from(bits.match(/.{8}/g).map((b) => parseInt(b, 2)));
  const counter = Buffer.alloc(8);
  counter.writeBigUInt64BE(BigInt(Math.floor(seconds / 30)));
  const mac = createHmac('sha1', key).update(counter).digest();
  const offset = mac[19] & 15;
  return String((mac.readUInt32BE(offset) & 0x7fffffff) % 1e6).padStart(6, '0');
}

// The signing key of an environment: the build folder's private half when
// there is one, else a key of this run.
function signingKeys(folder) {
  const keys = {};
  for (const environment of ['production', 'sandbox']) {
    const file = folder && join(folder, `${environment}-signing-key.pem`);
    keys[environment] =
      file && existsSync(file)
        ? createPrivateKey(readFileSync(file))
        : generateKeyPairSync('ec', { namedCurve: 'P-256' }).privateKey;
  }
  return keys;
}

// A P-256 verification key from a 65-byte uncompressed point (Base64url), or null.
function pointKey(text) {
  if (typeof text !== 'string' || !/^[A-Za-z0-9_-]{87}$/.test(text)) return null;
  const point = Buffer.from(text, 'base64url');
  if (point.length !== 65 || point[0] !== 4) return null;
  try {
    return createPublicKey({ key: { kty: 'EC', crv: 'P-256', x: b64url(point.subarray(1, 33)), y: b64url(point.subarray(33)) }, format: 'jwk' });
  } catch {
    return null;
  }
}

const deviceMessage = (c, purpose, publicKey) =>
  ['kiv-account-device-v1', c.environment, purpose, c.accountId, c.sessionId, c.challengeId, c.nonce, publicKey].join('\n');

class ServiceError extends Error {
  constructor(code, context) {
    super(code);
    this.answer = { ok: false, error: code, ...(context && { context }) };
  }
}

function freshState() {
  return {
    knobs: { status: null, delayMs: 0, clockOffset: 0, answers: {}, sandboxEmails: [], manifest: null },
    accounts: new Map(), // environment + ":" + email -> account
    challenges: new Map(),
    sessions: new Map(), // session id -> session
    twoFactorTokens: new Map(),
    deviceChallenges: new Map(),
    mail: new Map(),
    log: [],
  };
}

export async function startDouble({ hosts = ['localhost'], keys, port = 0, listenHost = '127.0.0.1' } = {}) {
  const certificates = makeTestCertificates(hosts);
  const signing = signingKeys(keys);
  let state = freshState();
  const now = () => Math.floor(Date.now() / 1000) + state.knobs.clockOffset;
  const need = (request, ...names) => {
    for (const name of names) if (typeof request[name] !== 'string') throw new ServiceError('invalid_request');
  };

  function sendCode(email, record) {
    const code = String(randomInt(0, 1e8)).padStart(8, '0');
    const id = hexId();
    state.challenges.set(id, { ...record, email, code, expiresAt: now() + 600 });
    state.mail.set(email.toLowerCase(), code);
    return { challenge_id: id, expires_at: now() + 600, retry_after: 0 };
  }

  function takeChallenge(request, purpose, session) {
    const challenge = state.challenges.get(request.challenge_id);
    if (!challenge || challenge.purpose !== purpose || (session && challenge.accountId !== session.account.accountId))
      throw new ServiceError('code_invalid');
    if (challenge.code !== request.code) throw new ServiceError('code_invalid');
    state.challenges.delete(request.challenge_id);
    return challenge;
  }

  function newSession(account) {
    const id = hexId();
    const session = {
      id,
      account,
      access: `${id}.${nonce()}`,
      refresh: `${id}.${nonce()}`,
      accessExpiresAt: now() + ACCESS_SECONDS,
      refreshExpiresAt: now() + REFRESH_SECONDS,
    };
    state.sessions.set(id, session);
    return session;
  }

  const profileOf = (account) => ({ account_id: account.accountId, email: account.email, environment: account.environment });
  const sessionAnswer = (s) => ({
    access_token: s.access,
    refresh_token: s.refresh,
    access_expires_at: s.accessExpiresAt,
    refresh_expires_at: s.refreshExpiresAt,
    profile: profileOf(s.account),
  });
  const securityOf = (account) => ({ enabled: account.twoFactor.enabled, recovery_remaining: account.twoFactor.recovery.length });

  function sessionBy(token, kind = 'access') {
    const session = typeof token === 'string' ? state.sessions.get(token.slice(0, 32)) : null;
    if (!session || session[kind] !== token) throw new ServiceError('session_invalid');
    if (kind === 'access' && session.accessExpiresAt <= now()) throw new ServiceError('session_invalid');
    return session;
  }

  // An authenticator code or an unused recovery code (used up by this).
  function checkFactor(account, factor) {
    if (!account.twoFactor.enabled) return;
    const t = now();
    if (typeof factor === 'string' && /^\d{6}$/.test(factor)) {
      if ([t - 30, t, t + 30].some((s) => totp(account.twoFactor.secret, s) === factor)) return;
    } else if (typeof factor === 'string') {
      const normal = factor.toUpperCase().replace(/[^0-9A-F]/g, '').replace(/(.{5})(?!$)/g, '$1-');
      const index = account.twoFactor.recovery.indexOf(normal);
      if (index >= 0) {
        account.twoFactor.recovery.splice(index, 1);
        return;
      }
    }
    throw new ServiceError('two_factor_invalid');
  }

  const recoveryCodes = () =>
    Array.from({ length: 10 }, () => randomBytes(10).toString('hex').toUpperCase().match(/.{5}/g).join('-'));

  function accountFor(environment, email) {
    const key = `${environment}:${email.toLowerCase()}`;
    if (!state.accounts.has(key))
      state.accounts.set(key, { accountId: hexId(), email, environment, twoFactor: { enabled: false, secret: null, recovery: [] } });
    return state.accounts.get(key);
  }

  const actions = {
    request_login(r) {
      need(r, 'email');
      if (!/^[^@\s]+@[^@\s]+$/.test(r.email) || r.email.length > 190) throw new ServiceError('invalid_email');
      return sendCode(r.email, { purpose: 'login' });
    },
    login(r, environment) {
      need(r, 'challenge_id', 'code');
      const challenge = takeChallenge(r, 'login');
      let target = environment;
      const extra = {};
      if (environment === 'production' && state.knobs.sandboxEmails.includes(challenge.email)) {
        if (r.accept_sandbox_login !== 'true') throw new ServiceError('email_in_use', 'sandbox_reserved');
        target = 'sandbox';
        extra.account_environment = 'sandbox';
      }
      const account = accountFor(target, challenge.email);
      if (account.twoFactor.enabled) {
        const token = `${hexId()}.${nonce()}`;
        state.twoFactorTokens.set(token, { account, expiresAt: now() + 300 });
        return { ...extra, two_factor_required: true, two_factor_token: token, expires_at: now() + 300 };
      }
      return { ...extra, ...sessionAnswer(newSession(account)) };
    },
    login_two_factor(r) {
      need(r, 'two_factor_token', 'factor');
      const pending = state.twoFactorTokens.get(r.two_factor_token);
      if (!pending) throw new ServiceError('two_factor_expired');
      checkFactor(pending.account, r.factor);
      state.twoFactorTokens.delete(r.two_factor_token);
      return sessionAnswer(newSession(pending.account));
    },
    refresh(r) {
      const old = sessionBy(r.refresh_token, 'refresh');
      state.sessions.delete(old.id);
      return sessionAnswer(newSession(old.account));
    },
    profile(r) {
      return { profile: profileOf(sessionBy(r.access_token).account) };
    },
    logout(r) {
      const session = sessionBy(r.session_token, 'refresh');
      state.sessions.delete(session.id);
      return { signed_out: true };
    },
    request_email_change(r) {
      const session = sessionBy(r.access_token);
      return sendCode(session.account.email, { purpose: 'emailOld', accountId: session.account.accountId });
    },
    verify_old_email(r) {
      need(r, 'email', 'challenge_id', 'code');
      const session = sessionBy(r.access_token);
      takeChallenge(r, 'emailOld', session);
      if (!/^[^@\s]+@[^@\s]+$/.test(r.email)) throw new ServiceError('invalid_email');
      if (state.accounts.has(`${session.account.environment}:${r.email.toLowerCase()}`)) throw new ServiceError('email_in_use');
      return sendCode(r.email, { purpose: 'emailNew', accountId: session.account.accountId, newEmail: r.email });
    },
    change_email(r) {
      need(r, 'challenge_id', 'code');
      const session = sessionBy(r.access_token);
      const challenge = takeChallenge(r, 'emailNew', session);
      checkFactor(session.account, r.factor);
      const account = session.account;
      state.accounts.delete(`${account.environment}:${account.email.toLowerCase()}`);
      account.email = challenge.newEmail;
      state.accounts.set(`${account.environment}:${account.email.toLowerCase()}`, account);
      state.sessions.delete(session.id);
      return sessionAnswer(newSession(account));
    },
    request_delete(r) {
      need(r, 'email');
      const session = sessionBy(r.access_token);
      if (r.email !== session.account.email) throw new ServiceError('invalid_email');
      return sendCode(session.account.email, { purpose: 'delete', accountId: session.account.accountId });
    },
    delete(r) {
      need(r, 'challenge_id', 'code');
      const session = sessionBy(r.access_token);
      takeChallenge(r, 'delete', session);
      checkFactor(session.account, r.factor);
      const account = session.account;
      state.accounts.delete(`${account.environment}:${account.email.toLowerCase()}`);
      for (const [id, s] of state.sessions) if (s.account === account) state.sessions.delete(id);
      return { deleted: true };
    },
    two_factor_status(r) {
      return securityOf(sessionBy(r.access_token).account);
    },
    request_two_factor(r) {
      const session = sessionBy(r.access_token);
      return sendCode(session.account.email, { purpose: 'twoFactor', accountId: session.account.accountId });
    },
    begin_two_factor(r) {
      need(r, 'challenge_id', 'code');
      const session = sessionBy(r.access_token);
      takeChallenge(r, 'twoFactor', session);
      const account = session.account;
      if (account.twoFactor.enabled) throw new ServiceError('two_factor_state');
      const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
      const secret = Array.from(randomBytes(32), (b) => alphabet[b & 31]).join('');
      const setupId = hexId();
      const codes = recoveryCodes();
      account.pendingSetup = { setupId, secret, codes };
      const label = encodeURIComponent(`Tessaline:${account.email}`);
      return {
        setup_id: setupId,
        secret,
        uri: `otpauth://totp/${label}?secret=${secret}&issuer=Tessaline&algorithm=SHA1&digits=6&period=30`,
        expires_at: now() + 600,
        recovery_codes: codes,
      };
    },
    confirm_two_factor(r) {
      need(r, 'setup_id', 'code');
      const account = sessionBy(r.access_token).account;
      const setup = account.pendingSetup;
      if (!setup || setup.setupId !== r.setup_id) throw new ServiceError('two_factor_expired');
      const t = now();
      if (![t - 30, t, t + 30].some((s) => totp(setup.secret, s) === r.code)) throw new ServiceError('two_factor_invalid');
      account.twoFactor = { enabled: true, secret: setup.secret, recovery: setup.codes };
      delete account.pendingSetup;
      return securityOf(account);
    },
    manage_two_factor(r) {
      need(r, 'challenge_id', 'code', 'factor', 'operation');
      const session = sessionBy(r.access_token);
      takeChallenge(r, 'twoFactor', session);
      const account = session.account;
      if (!account.twoFactor.enabled) throw new ServiceError('two_factor_state');
      checkFactor(account, r.factor);
      if (r.operation === 'recovery') {
        account.twoFactor.recovery = recoveryCodes();
        return { ...securityOf(account), recovery_codes: [...account.twoFactor.recovery] };
      }
      if (r.operation !== 'disable') throw new ServiceError('invalid_request');
      account.twoFactor = { enabled: false, secret: null, recovery: [] };
      return { ...securityOf(account), recovery_codes: [] };
    },
    device_challenge(r) {
      need(r, 'public_key', 'platform');
      const session = sessionBy(r.access_token);
      if (!pointKey(r.public_key)) throw new ServiceError('device_invalid');
      const challenge = {
        environment: session.account.environment,
        account_id: session.account.accountId,
        session_id: session.id,
        public_key: r.public_key,
        challenge_id: hexId(),
        nonce: nonce(),
        expires_at: now() + 300,
      };
      state.deviceChallenges.set(challenge.challenge_id, { ...challenge, platform: r.platform, session: session.id });
      return challenge;
    },
    prove_device(r) {
      need(r, 'challenge_id', 'nonce', 'signature');
      const session = sessionBy(r.access_token);
      const c = state.deviceChallenges.get(r.challenge_id);
      if (!c || c.session !== session.id || c.nonce !== r.nonce) throw new ServiceError('device_invalid');
      state.deviceChallenges.delete(r.challenge_id);
      const message = deviceMessage(
        { environment: c.environment, accountId: c.account_id, sessionId: c.session_id, challengeId: c.challenge_id, nonce: c.nonce },
        'bind',
        c.public_key,
      );
      // The signature must be DER (X9.62), as the vault sends it.
      const ok = verify('sha256', Buffer.from(message), { key: pointKey(c.public_key), dsaEncoding: 'der' }, Buffer.from(r.signature, 'base64url'));
      if (!ok) throw new ServiceError('device_invalid');
      session.device = { publicKey: c.public_key, platform: c.platform };
      return { verified: true, device_key_id: b64url(sha256(Buffer.from(c.public_key, 'base64url'))), server_time: now() };
    },
    handoff_challenge(r) {
      need(r, 'public_key');
      const session = sessionBy(r.access_token);
      if (!session.device || !pointKey(r.public_key)) throw new ServiceError('device_invalid');
      const challenge = {
        environment: session.account.environment,
        account_id: session.account.accountId,
        session_id: session.id,
        challenge_id: hexId(),
        nonce: nonce(),
        public_key: session.device.publicKey,
        purpose: `handoff:${sha256(Buffer.from(r.public_key, 'ascii')).toString('hex')}`,
      };
      state.deviceChallenges.set(challenge.challenge_id, { ...challenge, session: session.id, tls: r.public_key });
      return challenge;
    },
    handoff_grant(r) {
      need(r, 'public_key', 'challenge_id', 'nonce', 'signature');
      const session = sessionBy(r.access_token);
      const c = state.deviceChallenges.get(r.challenge_id);
      if (!c || c.session !== session.id || c.nonce !== r.nonce || c.tls !== r.public_key) throw new ServiceError('device_invalid');
      state.deviceChallenges.delete(r.challenge_id);
      const message = deviceMessage(
        { environment: c.environment, accountId: c.account_id, sessionId: c.session_id, challengeId: c.challenge_id, nonce: c.nonce },
        c.purpose,
        c.public_key,
      );
      const ok = verify('sha256', Buffer.from(message), { key: pointKey(c.public_key), dsaEncoding: 'der' }, Buffer.from(r.signature, 'base64url'));
      if (!ok) throw new ServiceError('device_invalid');
      const issued = now();
      const membership = {
        kind: 'kiv-local-handoff',
        version: 1,
        environment: session.account.environment,
        account_id: session.account.accountId,
        device_key_id: b64url(sha256(Buffer.from(c.public_key, 'base64url'))),
        tls_key_id: b64url(sha256(Buffer.from(r.public_key, 'base64url'))),
        platform: session.device.platform,
        issued_at: issued,
        expires_at: issued + MEMBERSHIP_SECONDS,
      };
      const payload = Buffer.from(JSON.stringify(membership));
      const signature = sign('sha256', payload, { key: signing[session.account.environment], dsaEncoding: 'ieee-p1363' });
      return { membership: `${b64url(payload)}.${b64url(signature)}` };
    },
  };

  function account(environment, body) {
    let request;
    try {
      request = JSON.parse(body);
    } catch {
      return [400, { ok: false, error: 'invalid_request' }];
    }
    const action = request?.action;
    state.log.at(-1).action = action;
    const replaced = state.knobs.answers[action];
    if (replaced) return [state.knobs.status ?? 200, replaced];
    try {
      if (!Object.hasOwn(actions, action)) throw new ServiceError('unknown_action');
      return [state.knobs.status ?? 200, { ok: true, ...actions[action](request, environment) }];
    } catch (error) {
      if (!(error instanceof ServiceError)) throw error;
      return [state.knobs.status ?? 200, error.answer];
    }
  }

  function manifest() {
    const m = state.knobs.manifest ?? {};
    if (m.body !== undefined) return [m.status ?? 200, m.body];
    let text = JSON.stringify(m.json ?? { schema: 1, platforms: {} });
    if (m.size !== undefined) text = text.slice(0, -1) + ' '.repeat(Math.max(0, m.size - text.length)) + '}';
    return [m.status ?? 200, text];
  }

  function hook(url, body) {
    const email = (url.searchParams.get('email') ?? '').toLowerCase();
    switch (url.pathname) {
      case '/__double/mail':
        return { code: state.mail.get(email) ?? null };
      case '/__double/totp': {
        const found = [...state.accounts.values()].find((a) => a.email.toLowerCase() === email);
        const secret = found?.twoFactor.secret ?? found?.pendingSetup?.secret;
        return { code: secret ? totp(secret, now()) : null };
      }
      case '/__double/log':
        return state.log;
      case '/__double/knobs':
        Object.assign(state.knobs, JSON.parse(body || '{}'));
        return state.knobs;
      case '/__double/reset':
        state = freshState();
        return { ok: true };
      default:
        return null;
    }
  }

  const server = createServer({ key: readFileSync(certificates.keyFile), cert: readFileSync(certificates.certFile) }, (req, res) => {
    let body = '';
    req.setEncoding('utf8');
    req.on('data', (chunk) => (body += chunk));
    req.on('end', async () => {
      const url = new URL(req.url, 'https://double');
      const send = (status, value, type = 'application/json') => {
        res.writeHead(status, { 'Content-Type': type, 'Cache-Control': 'no-store' });
        res.end(typeof value === 'string' ? value : JSON.stringify(value));
      };
      if (url.pathname.startsWith('/__double/')) {
        const answer = hook(url, body);
        return answer === null ? send(404, { error: 'no such hook' }) : send(200, answer);
      }
      state.log.push({
        method: req.method,
        path: url.pathname,
        action: null,
        accept: req.headers.accept ?? null,
        cacheControl: req.headers['cache-control'] ?? null,
      });
      if (state.knobs.delayMs) await new Promise((r) => setTimeout(r, state.knobs.delayMs));
      if (url.pathname === MANIFEST_PATH && req.method === 'GET') return send(...manifest());
      const environment = ENVIRONMENTS[url.pathname];
      if (!environment || req.method !== 'POST') return send(404, { ok: false, error: 'not_found' });
      return send(...account(environment, body));
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, listenHost, resolve);
  });
  const actualPort = server.address().port;
  return {
    port: actualPort,
    url: `https://${hosts[0]}:${actualPort}`,
    caFile: certificates.caFile,
    state: () => state,
    async close() {
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
      rmSync(certificates.folder, { recursive: true, force: true });
    },
  };
}

// As a process: --hosts a,b  --keys <folder>  --port <n>  --listen <address>
if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const option = (name, fallback) => {
    const i = process.argv.indexOf(`--${name}`);
    return i > 0 ? process.argv[i + 1] : fallback;
  };
  const double = await startDouble({
    hosts: option('hosts', 'localhost').split(','),
    keys: option('keys'),
    port: Number(option('port', '0')),
    listenHost: option('listen', '127.0.0.1'),
  });
  console.log(JSON.stringify({ port: double.port, caFile: double.caFile }));
  const stop = () => double.close().then(() => process.exit(0));
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}
