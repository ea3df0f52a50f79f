// The manual's screenshots: each language's PNG files under img/<language>/,
// bundled as assets of their own and found by the address the chapters use,
// "/docs/handbuch/img/<name>.png". A language without its own shot of a
// scene shows the German one; an unknown image shows nothing.

const assets = import.meta.glob<string>('./img/*/*.png', { eager: true, query: '?url', import: 'default' });

const IMAGE_BASE = '/docs/handbuch/img/';

function byLanguage(): Map<string, Map<string, string>> {
  const map = new Map<string, Map<string, string>>();
  for (const [path, url] of Object.entries(assets)) {
    const [, language, name] = /^\.\/img\/([^/]+)\/([^/]+\.png)$/.exec(path) ?? [];
    if (!language || !name) continue;
    if (!map.has(language)) map.set(language, new Map());
    map.get(language)!.set(IMAGE_BASE + name, url);
  }
  return map;
}
const images = byLanguage();

/** The address a chapter's "img/<name>.png" stands for. */
export const imageAddress = (src: string) => IMAGE_BASE + src.replace(/^img\//, '');

/** The asset of a chapter's image in `language`, else the German one; null when there is none. */
export function imageUrl(src: string, language: string): string | null {
  const address = imageAddress(src);
  return images.get(language)?.get(address) ?? images.get('de')?.get(address) ?? null;
}
