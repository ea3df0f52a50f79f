// Writes the account and update configuration of a build, before the page's
// build reads it:
//
//   node tools/account-config.mjs build/account
//
// <folder>/.env is the one configuration text both halves read: the page's
// build through Vite (the VITE_ prefix), the native half embedded once into
// the program (app/account/pinned.h). It holds the account switch, the
// environment the page starts with, the production signing key of the account
// service and the update host. <folder>/sandbox.env holds the sandbox key,
// which the native half builds in as constants.
//
// Settings (environment variables):
//   TESSALINE_ACCOUNT_ENABLED                 "true" (default) or "false"
//   TESSALINE_ACCOUNT_SERVICE_BASE            as for app/CMakeLists.txt (else app/config/account-service-base.txt)
//   TESSALINE_UPDATE_HOST                     an https origin; default the service base's origin
//   TESSALINE_ACCOUNT_PUBLIC_KEY_X, _Y        the production key's coordinates (43 Base64url characters each)
//   TESSALINE_ACCOUNT_SANDBOX_PUBLIC_KEY_X, _Y the sandbox key's
// An environment whose key is not set gets a P-256 pair made once for this
// build folder: <folder>/<environment>-signing-key.pem holds its private half
// (PKCS#8), which only the test double reads; the program never sees it.
import { createPrivateKey, createPublicKey, generateKeyPairSync } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const folder = process.argv[2];
if (!folder) {
  console.error('usage: account-config.mjs <folder>');
  process.exit(2);
}
const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const env = process.env;

function fail(message) {
  console.error(`account-config: ${message}`);
  process.exit(1);
}

function serviceBase() {
  const base = env.TESSALINE_ACCOUNT_SERVICE_BASE ?? readFileSync(join(root, 'app/config/account-service-base.txt'), 'utf8').trim();
  let url;
  try {
    url = new URL(base);
  } catch {
    fail(`the account service base "${base}" is not a URL`);
  }
  if (url.protocol !== 'https:') fail(`the account service base "${base}" is not https`);
  return url;
}

function updateHost(base) {
  const host = env.TESSALINE_UPDATE_HOST ?? base.origin;
  let url;
  try {
    url = new URL(host);
  } catch {
    fail(`TESSALINE_UPDATE_HOST "${host}" is not a URL`);
  }
  if (url.protocol !== 'https:' || url.origin !== host) fail(`TESSALINE_UPDATE_HOST "${host}" is not an https origin`);
  return host;
}

// The key of one environment: from its settings, else the pair of this build
// folder (made the first time).
function signingKey(environment, prefix) {
  const x = env[`${prefix}_X`];
  const y = env[`${prefix}_Y`];
  if (x !== undefined || y !== undefined) {
    if (x === undefined || y === undefined) fail(`${prefix}_X and ${prefix}_Y are set together`);
    try {
      createPublicKey({ key: { kty: 'EC', crv: 'P-256', x, y }, format: 'jwk' });
    } catch {
      fail(`${prefix}_X and _Y are not a P-256 point`);
    }
    if (!/^[A-Za-z0-9_-]{43}$/.test(x) || !/^[A-Za-z0-9_-]{43}$/.test(y)) fail(`${prefix}_X and _Y must be 43 Base64url characters`);
    return { x, y };
  }
  const file = join(folder, `${environment}-signing-key.pem`);
  if (!existsSync(file)) {
    const { privateKey } = generateKeyPairSync('ec', { namedCurve: 'P-256' });
    writeFileSync(file, privateKey.export({ type: 'pkcs8', format: 'pem' }), { mode: 0o600 });
    console.log(`account-config: no ${prefix}_X/_Y set: made a ${environment} signing key for this build folder (${file})`);
  }
  const jwk = createPublicKey(createPrivateKey(readFileSync(file))).export({ format: 'jwk' });
  return { x: jwk.x, y: jwk.y };
}

const enabled = env.TESSALINE_ACCOUNT_ENABLED ?? 'true';
if (enabled !== 'true' && enabled !== 'false') fail('TESSALINE_ACCOUNT_ENABLED must be "true" or "false"');
mkdirSync(folder, { recursive: true });
const base = serviceBase();
const production = signingKey('production', 'TESSALINE_ACCOUNT_PUBLIC_KEY');
const sandbox = signingKey('sandbox', 'TESSALINE_ACCOUNT_SANDBOX_PUBLIC_KEY');

const lines = (entries) => entries.map(([name, value]) => `${name}=${value}\n`).join('');
const write = (name, text) => {
  const file = join(folder, name);
  if (!existsSync(file) || readFileSync(file, 'utf8') !== text) writeFileSync(file, text);
};
write(
  '.env',
  lines([
    ['VITE_ACCOUNT_ENABLED', enabled],
    ['VITE_ACCOUNT_ENVIRONMENT', 'production'],
    ['VITE_ACCOUNT_PUBLIC_KEY_X', production.x],
    ['VITE_ACCOUNT_PUBLIC_KEY_Y', production.y],
    ['VITE_UPDATE_HOST', updateHost(base)],
  ]),
);
write(
  'sandbox.env',
  lines([
    ['SANDBOX_ACCOUNT_PUBLIC_KEY_X', sandbox.x],
    ['SANDBOX_ACCOUNT_PUBLIC_KEY_Y', sandbox.y],
  ]),
);
