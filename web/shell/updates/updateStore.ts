// The update check of the desktop shell: asks the native side for the
// update host's manifest, checks it strictly and keeps the newer release it
// names. At most one check runs; callers meanwhile share its promise. A
// failed check keeps the release an earlier one found.
import { writable, type Readable } from 'svelte/store';
import { invoke } from '../../platform/ipc';
import { isMac, isShell, isTablet, currentPlatform, type PlatformEnv } from '../../platform/platform';
import { isNewerVersion, parseUpdateManifest, type Release, type UpdatePlatform } from './manifest';

export interface UpdateState {
  readonly checking: boolean;
  readonly release: Release | null;
  readonly result: 'idle' | 'available' | 'current' | 'failed';
}

export interface UpdateStore extends Readable<UpdateState> {
  check(): Promise<void>;
}

/** The native answer of desktop_update_check. */
export interface ManifestAnswer {
  readonly manifest: unknown;
  readonly platform: string;
}

export interface UpdateCheckDeps {
  readonly supported: () => boolean;
  readonly fetchManifest: () => Promise<ManifestAnswer>;
  /** The update host's origin, "https://" and its host. */
  readonly origin: string;
  readonly runningVersion: string;
}

/** The version of this program (web/package.json, the same as the native side's). */
export const RUNNING_VERSION: string = __TESSALINE_VERSION__;
/** The update host of this build; the downloads are addresses on it. */
export const UPDATE_HOST: string = import.meta.env.VITE_UPDATE_HOST ?? '';

/** The desktop shell on a Mac, Windows or Linux: the only places that hear of new versions. */
export function desktopUpdatesSupported(env: PlatformEnv = currentPlatform()): boolean {
  return isShell(env) && !isTablet(env) && (isMac(env) || /Win|Linux/.test(env.platform));
}

const PLATFORMS: readonly string[] = ['macos', 'windows', 'linux'] satisfies UpdatePlatform[];

export function createUpdateStore(deps: UpdateCheckDeps): UpdateStore {
  const state = writable<UpdateState>({ checking: false, release: null, result: 'idle' });
  let inFlight: Promise<void> | null = null;

  async function run(): Promise<void> {
    state.update((s) => ({ ...s, checking: true }));
    try {
      const answer = await deps.fetchManifest();
      if (!PLATFORMS.includes(answer.platform)) throw new Error('updates.failed');
      const found = parseUpdateManifest(answer.manifest, answer.platform as UpdatePlatform, deps.origin);
      const release = found && isNewerVersion(found.version, deps.runningVersion) ? found : null;
      state.set({ checking: false, release, result: release ? 'available' : 'current' });
    } catch {
      state.update((s) => ({ ...s, checking: false, result: 'failed' }));
    } finally {
      inFlight = null;
    }
  }

  return {
    subscribe: state.subscribe,
    check() {
      if (!deps.supported()) return Promise.resolve();
      return (inFlight ??= run());
    },
  };
}

let shared: UpdateStore | null = null;

/** The page's update store. */
export function updateStore(): UpdateStore {
  return (shared ??= createUpdateStore({
    supported: () => desktopUpdatesSupported(),
    fetchManifest: () => invoke<ManifestAnswer>('desktop_update_check'),
    origin: UPDATE_HOST,
    runningVersion: RUNNING_VERSION,
  }));
}
