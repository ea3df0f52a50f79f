import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { anchorId, CHAPTER_IDS, imagesOf, keysOf, parseChapter, searchIndex, slug, type IndexEntry } from './manualFormat';
import { chapterFiles, manualData } from './manualPlugin';
import { MAX_RESULTS, searchManual } from './search';
import { PLACE_KEY, startPlace, storePlace } from './readingPlace';
import { RETRIES, RETRY_MS, scrollToTarget } from './scrollTarget';
import { MemoryStorage } from '../platform/testing/memoryStorage';
import { localeCodes, translations } from '../locales';
import { imageUrl } from './images';

const here = fileURLToPath(new URL('.', import.meta.url));
const contentDir = join(here, 'content');
const localesDir = join(here, '../locales');
const noKeys = (key: string) => {
  throw new Error(`no key ${key}`);
};

describe('section anchors', () => {
  it.each([
    ['Größe', 'groesse'],
    ['groesse', 'groesse'],
    ['Über Füße & Maße!', 'ueber-fuesse-masse'],
    ['  --Satin (8 mm)--  ', 'satin-8-mm'],
    ['ITH: im Stickrahmen', 'ith-im-stickrahmen'],
  ])('%j has the slug %j', (text, expected) => expect(slug(text)).toBe(expected));

  it('gives a heading the chapter id, two hyphens, the slug and its block index', () => {
    const chapter = parseChapter('13-eigenschaften', '# Eigenschaften\n\nText\n\n## Größe ändern\n\nmehr\n\n### Tiefer\n\n#### Nicht im Inhalt', noKeys);
    expect(chapter.sections).toEqual([
      { id: '13-eigenschaften--groesse-aendern-2', title: 'Größe ändern', at: 2 },
      { id: '13-eigenschaften--tiefer-4', title: 'Tiefer', at: 4 },
    ]);
    expect(anchorId('x', 'groesse ändern', 2)).toBe(anchorId('x', 'Größe ändern', 2));
  });
});

describe('chapter source', () => {
  it('reads every block kind and inline marks, with interface names in the language', () => {
    const source = [
      '# Titel',
      'Ein **fetter** und *schräger* Text mit `code` und {{toolbar.file}},',
      'über zwei Zeilen. **{{toolbar.file}} ▸ Neu**',
      '',
      '> Ein Hinweis',
      '- eins',
      '- zwei',
      '',
      '3. drei',
      '4. vier',
      '',
      '| A | B |',
      '|---|---|',
      '| a | {{toolbar.file}} |',
      '',
      '![Bild](img/probe.png)',
      '---',
    ].join('\n');
    const chapter = parseChapter('c', source, (key) => ({ 'toolbar.file': 'Datei' })[key]!);
    expect(chapter.title).toBe('Titel');
    expect(chapter.blocks.map((b) => b.kind)).toEqual(['heading', 'paragraph', 'note', 'bullets', 'numbers', 'table', 'image', 'rule']);
    expect(chapter.blocks[1]).toEqual({
      kind: 'paragraph',
      spans: [
        { text: 'Ein ' },
        { text: 'fetter', bold: true },
        { text: ' und ' },
        { text: 'schräger', italic: true },
        { text: ' Text mit ' },
        { text: 'code', code: true },
        { text: ' und ' },
        { text: 'Datei', bold: true },
        { text: ', über zwei Zeilen. ' },
        { text: 'Datei ▸ Neu', bold: true },
      ],
    });
    expect(chapter.blocks[4]).toMatchObject({ kind: 'numbers', start: 3 });
    expect(chapter.blocks[5]).toMatchObject({
      kind: 'table',
      rows: [
        [[{ text: 'A' }], [{ text: 'B' }]],
        [[{ text: 'a' }], [{ text: 'Datei', bold: true }]],
      ],
    });
  });

  it.each([
    ['no title', 'Text ohne Titel'],
    ['a second title', '# Eins\n\n# Zwei'],
    ['an image outside img/', '# T\n\n![x](../secret.png)'],
    ['an unknown key', '# T\n\n{{no.such.key}}'],
  ])('refuses %s, naming the chapter', (_, source) => {
    expect(() => parseChapter('07-probe', source, noKeys)).toThrow(/07-probe/);
  });
});

describe('search', () => {
  const entry = (title: string, text: string, section = title): IndexEntry => ({ chapter: 'c', section, title, path: 'C', text });
  const index = [
    entry('Rahmen wählen', 'Der Dialog listet gängige Rahmengrößen.'),
    entry('Füllstich', 'Rahmen und Reihen: die Füllung.'),
    entry('Satin', 'Quer über den Rahmen gespannt.'),
  ];

  it('shows the chapter, not results, below two characters of trimmed input', () => {
    expect(searchManual(index, 'r')).toBeNull();
    expect(searchManual(index, '  r ')).toBeNull();
    expect(searchManual(index, 'ra')).not.toBeNull();
  });

  it('scores a title hit 100 and a text that begins with the query 10, stable for ties', () => {
    const found = searchManual(index, 'RAHMEN')!;
    expect(found.map((r) => [r.entry.title, r.score])).toEqual([
      ['Rahmen wählen', 100],
      ['Füllstich', 10],
      ['Satin', 0],
    ]);
  });

  it('gives a title-only hit 100 and the start of its text as the snippet', () => {
    const [hit] = searchManual([entry('Stichvorschau', 'Der Bereich zeigt die berechneten Stiche.')], 'vorschau')!;
    expect(hit).toMatchObject({ score: 100, before: '', hit: '', after: 'Der Bereich zeigt die berechneten Stiche.' });
  });

  it('cuts the snippet to 60 characters before the hit and 140 from its start', () => {
    const text = 'x'.repeat(100) + 'Treffer' + 'y'.repeat(200);
    const [hit] = searchManual([entry('T', text)], 'treffer')!;
    expect(hit!.before).toBe('… ' + 'x'.repeat(60));
    expect(hit!.hit).toBe('Treffer');
    expect(hit!.after).toBe('y'.repeat(133));
    const [near] = searchManual([entry('T', 'kurz Treffer danach')], 'treffer')!;
    expect(near!.before).toBe('kurz ');
  });

  it('answers 40 results at most', () => {
    const many = Array.from({ length: 90 }, (_, i) => entry(`Abschnitt ${i}`, 'Garn', `s${i}`));
    expect(searchManual(many, 'garn')).toHaveLength(MAX_RESULTS);
    expect(MAX_RESULTS).toBe(40);
  });

  it('takes under 5 ms a keystroke over the whole German manual', async () => {
    const { index: german } = await manualData(contentDir, localesDir, 'de');
    const typed = 'Unterlage';
    const start = performance.now();
    const rounds = 20;
    for (let r = 0; r < rounds; r++) for (let n = 2; n <= typed.length; n++) searchManual(german, typed.slice(0, n));
    const perKey = (performance.now() - start) / (rounds * (typed.length - 1));
    expect(perKey).toBeLessThan(5);
  });
});

describe('reading place', () => {
  let storage: MemoryStorage;
  beforeEach(() => {
    storage = new MemoryStorage();
    vi.stubGlobal('localStorage', storage);
  });
  afterEach(() => vi.unstubAllGlobals());
  const chapters = ['00-einleitung', '16-vorschau'];

  it.each([
    ['a removed chapter', JSON.stringify({ chapter: '99-gone', top: 700 })],
    ['malformed JSON', '{chapter:'],
    ['a wrong shape', JSON.stringify(['16-vorschau', 10])],
    ['nothing stored', null],
  ])('opens the first chapter at the top for %s', (_, stored) => {
    if (stored !== null) storage.setItem(PLACE_KEY, stored);
    expect(startPlace(chapters)).toEqual({ chapter: '00-einleitung', top: 0 });
  });

  it('opens a stored chapter at its offset, and reads what it stored', () => {
    storePlace({ chapter: '16-vorschau', top: 412.6 });
    expect(JSON.parse(storage.getItem(PLACE_KEY)!)).toEqual({ chapter: '16-vorschau', top: 413 });
    expect(startPlace(chapters)).toEqual({ chapter: '16-vorschau', top: 413 });
    storage.setItem(PLACE_KEY, JSON.stringify({ chapter: '16-vorschau', top: 'far' }));
    expect(startPlace(chapters)).toEqual({ chapter: '16-vorschau', top: 0 });
  });

  it('keeps working when storage throws', () => {
    storage.failing = true;
    expect(() => storePlace({ chapter: '16-vorschau', top: 1 })).not.toThrow();
    expect(startPlace(chapters)).toEqual({ chapter: '00-einleitung', top: 0 });
  });
});

describe('scrolling to a target', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());
  const scroller = () => new EventTarget() as unknown as HTMLElement;

  it('retries every 50 ms, 20 times after the first', () => {
    const apply = vi.fn(() => true);
    scrollToTarget(scroller(), apply);
    expect(apply).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(RETRY_MS * 5);
    expect(apply).toHaveBeenCalledTimes(6);
    vi.advanceTimersByTime(RETRY_MS * 100);
    expect(apply).toHaveBeenCalledTimes(1 + RETRIES);
  });

  it.each(['wheel', 'touchstart', 'pointerdown', 'keydown'])('stops on the reader’s %s', (type) => {
    const target = scroller();
    const apply = vi.fn(() => true);
    scrollToTarget(target, apply);
    vi.advanceTimersByTime(RETRY_MS * 2);
    target.dispatchEvent(new Event(type));
    vi.advanceTimersByTime(RETRY_MS * 40);
    expect(apply).toHaveBeenCalledTimes(3);
  });
});

describe('the manual’s content', () => {
  const languages = readdirSync(contentDir).filter((l) => existsSync(join(contentDir, l)));
  const sources = languages.flatMap((language) =>
    readdirSync(join(contentDir, language))
      .filter((f) => f.endsWith('.md'))
      .map((f) => ({ language, file: f, text: readFileSync(join(contentDir, language, f), 'utf8') })),
  );

  it('has every chapter in German, in order, under its id and no file that is not a chapter', () => {
    expect(chapterFiles(contentDir, 'de').map((c) => c.file)).toEqual(CHAPTER_IDS.map((id) => join(contentDir, 'de', `${id}.md`)));
    for (const { file } of sources) expect(CHAPTER_IDS as readonly string[]).toContain(file.replace(/\.md$/, ''));
  });

  it('names only interface texts that all five languages have', () => {
    const missing = sources.flatMap(({ language, file, text }) =>
      keysOf(text).flatMap((key) => localeCodes.filter((code) => translations[code][key] === undefined).map((code) => `${language}/${file}: ${key} (${code})`)),
    );
    expect(missing).toEqual([]);
  });

  it.each(localeCodes)('builds in %s with unique section ids and an index entry for each', async (language) => {
    const data = await manualData(contentDir, localesDir, language);
    expect(data.chapters.map((c) => c.id)).toEqual([...CHAPTER_IDS]);
    const ids = data.chapters.flatMap((c) => c.sections.map((s) => s.id));
    expect(new Set(ids).size).toBe(ids.length);
    expect(data.index).toEqual(searchIndex(data.chapters));
    expect(data.index).toHaveLength(data.chapters.length + ids.length);
  });

  it.each(localeCodes)('shows in %s its own shot of each screenshot, and has no shot that its chapters do not show', (language) => {
    const shown = new Set(chapterFiles(contentDir, language).flatMap(({ file }) => imagesOf(readFileSync(file, 'utf8'))));
    const own = new Set(readdirSync(join(here, 'img', language)).map((f) => `img/${f}`));
    const withoutShot = [...shown].filter((src) => !own.has(src));
    const notShown = [...own].filter((src) => !shown.has(src));
    expect({ withoutShot, notShown }).toEqual({ withoutShot: [], notShown: [] });
    for (const src of shown) expect(imageUrl(src, language), src).toMatch(new RegExp(`/img/${language}/`));
  });
});
