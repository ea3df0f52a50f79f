// Build-time notices of the open-source packages the product ships: the npm
// packages bundled into the page (svelte and what it depends on) and the
// Debian packages compiled into or linked by the executable. The page imports
// the text as the module "virtual:third-party-notices"; each build takes the
// names, versions and licences from the packages installed on the machine.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const MODULE_ID = 'virtual:third-party-notices';

// Compiled into the engine or the shell (header-only libraries), or linked by it.
const DEBIAN_PACKAGES = [
  'nlohmann-json3-dev',
  'libboost1.74-dev',
  'libstb-dev',
  'libspdlog1.10',
  'libfmt9',
  'libbrotli1',
  'zlib1g',
  'libssl3',
  'libcurl4',
  'libwebkit2gtk-4.1-0',
  'libgtk-3-0',
  'libsecret-1-0',
  'libavahi-client3',
  'libfontconfig1',
  'libfreetype6',
  'libuuid1',
];

function npmPackages(nodeModules, roots) {
  const seen = new Map();
  const visit = (name) => {
    if (seen.has(name)) return;
    const file = join(nodeModules, name, 'package.json');
    if (!existsSync(file)) return;
    const pkg = JSON.parse(readFileSync(file, 'utf8'));
    seen.set(name, { name, version: pkg.version ?? '', licence: pkg.license ?? 'see package' });
    Object.keys(pkg.dependencies ?? {}).forEach(visit);
  };
  roots.forEach(visit);
  return [...seen.values()].sort((a, b) => a.name.localeCompare(b.name));
}

/** The installed versions of the packages, asked of dpkg in one call (a missing package is left out). */
function installedVersions(names) {
  let text = '';
  try {
    text = execFileSync('dpkg-query', ['-W', '-f=${Package} ${Version}\n', ...names], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  } catch (error) {
    text = error.stdout ?? '';
  }
  return new Map(
    text
      .split('\n')
      .filter(Boolean)
      .map((line) => line.split(' ')),
  );
}

function debianPackage(name, version) {
  const copyright = `/usr/share/doc/${name}/copyright`;
  const licences = existsSync(copyright) ? [...new Set([...readFileSync(copyright, 'utf8').matchAll(/^License:\s*(\S.*)$/gm)].map((m) => m[1].trim()))] : [];
  return { name, version, licence: licences.join(', ') || 'see /usr/share/doc/' + name };
}

export function thirdPartyNoticesText(webRoot) {
  const row = (p) => `- **${p.name}** ${p.version}: ${p.licence}`;
  const npm = npmPackages(join(webRoot, 'node_modules'), ['svelte', 'opentype.js', 'mediabunny']);
  const starterFontLicence = readFileSync(join(webRoot, '../engine/fonts/starter/OFL.txt'), 'utf8').trim();
  const versions = installedVersions(DEBIAN_PACKAGES);
  const debian = DEBIAN_PACKAGES.filter((name) => versions.has(name)).map((name) => debianPackage(name, versions.get(name)));
  return [
    '# Open-source notices',
    '',
    'Tessaline is built with the following open-source packages. Each is used under its own licence.',
    '',
    '## In the user interface',
    '',
    ...npm.map(row),
    '',
    '## In the application and the stitch engine',
    '',
    ...debian.map(row),
    '',
    '## The starter stitch font',
    '',
    'Tessaline Block is made from the outlines of Liberation Sans Bold and is shipped under the SIL Open Font License 1.1:',
    '',
    starterFontLicence,
    '',
  ].join('\n');
}

export function thirdPartyNotices(webRoot) {
  return {
    name: 'third-party-notices',
    resolveId: (id) => (id === MODULE_ID ? '\0' + MODULE_ID : null),
    load(id) {
      if (id !== '\0' + MODULE_ID) return null;
      return `export default ${JSON.stringify(thirdPartyNoticesText(webRoot))};`;
    },
  };
}
