// The update manifest: the strict check of what the update host serves, the
// version order, and the release it names for this platform.
//
//   parseUpdateManifest({ schema: 1, platforms: { linux: { version: '1.0.16', path: '/downloads/Tessaline_1.0.16_amd64.deb' } } }, 'linux', origin)
//     -> { version: '1.0.16', url: origin + '/downloads/Tessaline_1.0.16_amd64.deb' }

export interface Release {
  readonly version: string;
  readonly url: string;
}

export type UpdatePlatform = 'macos' | 'windows' | 'linux';

/** The failure of a manifest that breaks the rules; it never reaches the user. */
export const UPDATES_INVALID = 'updates.invalid';

export class InvalidManifestError extends Error {
  constructor() {
    super(UPDATES_INVALID);
  }
}

// Three parts, each "0" or one to six digits without a leading zero.
const VERSION = /^(0|[1-9]\d{0,5})\.(0|[1-9]\d{0,5})\.(0|[1-9]\d{0,5})$/;

export const isVersion = (value: unknown): value is string => typeof value === 'string' && VERSION.test(value);

const versionParts = (version: string) => version.split('.').map(Number);

/** Whether `a` is a later version than `b`; false unless both are versions. */
export function isNewerVersion(a: string, b: string): boolean {
  if (!isVersion(a) || !isVersion(b)) return false;
  const [x, y] = [versionParts(a), versionParts(b)];
  for (let i = 0; i < 3; i++) if (x[i] !== y[i]) return x[i]! > y[i]!;
  return false;
}

/** The download's file name of a version for a platform. */
export function releaseFileName(platform: UpdatePlatform, version: string): string {
  const suffix = { macos: '_universal.dmg', windows: '_x64-setup.exe', linux: '_amd64.deb' }[platform];
  return `Tessaline_${version}${suffix}`;
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

/**
 * The release the manifest names for `platform`, null when it names none,
 * or an InvalidManifestError when the manifest or that entry breaks a rule.
 */
export function parseUpdateManifest(manifest: unknown, platform: UpdatePlatform, origin: string): Release | null {
  if (!isObject(manifest) || manifest.schema !== 1 || !isObject(manifest.platforms)) throw new InvalidManifestError();
  if (!Object.hasOwn(manifest.platforms, platform)) return null;
  const entry = manifest.platforms[platform];
  if (!isObject(entry) || !isVersion(entry.version) || typeof entry.path !== 'string') throw new InvalidManifestError();
  if (entry.path !== `/downloads/${releaseFileName(platform, entry.version)}`) throw new InvalidManifestError();
  return { version: entry.version, url: origin + entry.path };
}

/** The platform a download address is for, from its file's ending. */
export function downloadPlatform(url: string): UpdatePlatform {
  if (url.endsWith('.exe')) return 'windows';
  if (url.endsWith('.deb')) return 'linux';
  return 'macos';
}
