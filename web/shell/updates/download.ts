// Opening a release's download in the system's browser, after checking its
// address once more against the manifest's rules.
import { invoke } from '../../platform/ipc';
import { downloadPlatform, InvalidManifestError, parseUpdateManifest, type Release } from './manifest';
import { UPDATE_HOST } from './updateStore';

export async function openReleaseDownload(
  release: Release,
  origin: string = UPDATE_HOST,
  open: (url: string) => Promise<unknown> = (url) => invoke('open_url', { url }),
): Promise<void> {
  const platform = downloadPlatform(release.url);
  const path = URL.canParse(release.url) ? new URL(release.url).pathname : '';
  const manifest = { schema: 1, platforms: { [platform]: { version: release.version, path } } };
  const checked = parseUpdateManifest(manifest, platform, origin);
  if (!checked || checked.url !== release.url) throw new InvalidManifestError();
  await open(release.url);
}
