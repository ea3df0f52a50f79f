// Build step of the manual: the module "manual-data:<language>" is that
// language's chapters, read from content/<language>/<chapter id>.md with the
// interface's names ({{key}}) filled in from the language's translation
// table, and its search index. A chapter not yet written in a language is
// taken from the English text, else from the German one (the source every
// chapter has); its interface names are still those of the language, as the
// reader sees them on screen.
import { readdirSync, readFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { transformWithOxc, type Plugin } from 'vite';
import { CHAPTER_IDS, parseChapter, searchIndex, type ManualData } from './manualFormat';

const PREFIX = 'manual-data:';
const RESOLVED = '\0' + PREFIX;
const FALLBACKS = ['en', 'de'];

/** One language's translation table, read from its modules (each `export default { … }`). */
export async function localeTable(localesDir: string, language: string): Promise<Record<string, string>> {
  const dir = join(localesDir, language);
  const table: Record<string, string> = {};
  for (const file of readdirSync(dir).filter((f) => f.endsWith('.ts') && !f.endsWith('.test.ts'))) {
    const { code } = await transformWithOxc(readFileSync(join(dir, file), 'utf8'), file, { lang: 'ts' });
    const body = code.replace(/^\s*export default\s*/m, 'return ');
    Object.assign(table, new Function(body)() as Record<string, string>);
  }
  return table;
}

/** The files the data of `language` is read from, in chapter order. */
export function chapterFiles(contentDir: string, language: string): { id: string; file: string }[] {
  return CHAPTER_IDS.map((id) => {
    const from = [language, ...FALLBACKS].map((l) => join(contentDir, l, `${id}.md`)).find(existsSync);
    if (!from) throw new Error(`the manual has no text for chapter ${id}`);
    return { id, file: from };
  });
}

export async function manualData(contentDir: string, localesDir: string, language: string): Promise<ManualData> {
  const names = await localeTable(localesDir, language);
  const resolve = (key: string) => {
    const name = names[key];
    if (name === undefined) throw new Error(`the interface has no text "${key}" in ${language}`);
    return name;
  };
  const chapters = chapterFiles(contentDir, language).map(({ id, file }) => parseChapter(id, readFileSync(file, 'utf8'), resolve));
  return { chapters, index: searchIndex(chapters) };
}

export function manualPlugin(manualDir: string, localesDir: string): Plugin {
  const contentDir = join(manualDir, 'content');
  return {
    name: 'tessaline-manual',
    resolveId: (id) => (id.startsWith(PREFIX) ? RESOLVED + id.slice(PREFIX.length) : null),
    async load(id) {
      if (!id.startsWith(RESOLVED)) return null;
      const language = id.slice(RESOLVED.length);
      for (const dir of [...[language, ...FALLBACKS].map((l) => join(contentDir, l)), join(localesDir, language)]) {
        if (existsSync(dir)) for (const f of readdirSync(dir)) this.addWatchFile(join(dir, f));
      }
      return `export default ${JSON.stringify(await manualData(contentDir, localesDir, language))};`;
    },
  };
}
