// The manual's data: chapters of typed blocks, their section anchors and the
// flat search index, and the reader of the chapters' source text.
//
// A chapter's source is a small line-based markup, one file per chapter and
// language; the build turns it into this data (manualPlugin.ts), so the page
// parses nothing at run time:
//
//   # Chapter title               the title (first line)
//   ## Section / ### Subsection   headings of level 2 and 3 (anchored), #### level 4
//   > text                        a note
//   - item / 3. item              bullets / numbers (the first number is the start)
//   | a | b |                     a table row; the first row is the header, |---| rows are skipped
//   ![caption](img/name.png)      a screenshot
//   ---                           a rule
//   **bold**, *italic*, `code`    inside any text
//   {{key}}                       the interface's own name for a thing, in the chapter's language
//
// Blank lines end paragraphs, lists and tables.

export interface Span {
  readonly text: string;
  readonly bold?: boolean;
  readonly italic?: boolean;
  readonly code?: boolean;
}

export type Block =
  | { readonly kind: 'heading'; readonly level: 1 | 2 | 3 | 4; readonly spans: readonly Span[] }
  | { readonly kind: 'paragraph' | 'note'; readonly spans: readonly Span[] }
  | { readonly kind: 'bullets'; readonly items: readonly (readonly Span[])[] }
  | { readonly kind: 'numbers'; readonly start: number; readonly items: readonly (readonly Span[])[] }
  | { readonly kind: 'table'; readonly rows: readonly (readonly (readonly Span[])[])[] }
  | { readonly kind: 'image'; readonly src: string; readonly caption: string }
  | { readonly kind: 'rule' };

export interface Section {
  readonly id: string;
  readonly title: string;
  /** The index of the section's heading block. */
  readonly at: number;
}

export interface Chapter {
  readonly id: string;
  readonly title: string;
  readonly blocks: readonly Block[];
  readonly sections: readonly Section[];
}

export interface IndexEntry {
  readonly chapter: string;
  /** "" for the chapter itself. */
  readonly section: string;
  readonly title: string;
  /** The chapter's title. */
  readonly path: string;
  /** Plain text of the chapter's introduction or of the section. */
  readonly text: string;
}

export interface ManualData {
  readonly chapters: readonly Chapter[];
  readonly index: readonly IndexEntry[];
}

/** The chapters, in reading order: the ids the contents, links and stored place use. */
export const CHAPTER_IDS = [
  '00-einleitung',
  '01-oberflaeche',
  '02-erster-entwurf',
  '10-werkzeugleiste',
  '10a-geraeteuebergabe-und-updates',
  '11-werkzeuge',
  '12-objektliste',
  '13-eigenschaften',
  '13a-symmetrie',
  '13b-positionsausgleich',
  '13c-farbpalette',
  '14-sticharten',
  '14a-ith',
  '15-umspannen',
  '16-vorschau',
  '17-dialoge',
  '17a-schriftbibliothek',
  '18-testmuster',
  '19-stickfilm',
  '20-stichdatei-editor',
  '90-anhang-formate',
  '91-anhang-tastenkuerzel',
  '92-anhang-glossar',
  '93-anhang-plattformen',
  '94-anhang-hilfe',
  '95-support',
] as const;

const UMLAUTS: Readonly<Record<string, string>> = { ä: 'ae', ö: 'oe', ü: 'ue', ß: 'ss' };

/** A heading's slug: lower case, umlauts spelled out, other runs as "-", no "-" at either end. */
export function slug(text: string): string {
  return text
    .toLowerCase()
    .replace(/[äöüß]/g, (c) => UMLAUTS[c]!)
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
}

/** The element id of a heading: chapter id, "--", slug, "-", block index. */
export const anchorId = (chapter: string, heading: string, at: number) => `${chapter}--${slug(heading)}-${at}`;

export const plainText = (spans: readonly Span[]) => spans.map((s) => s.text).join('');

/** Looks up the interface's name for a key; throws for a key the language lacks. */
export type KeyResolver = (key: string) => string;

const INLINE = /\*\*([^*]+)\*\*|\*([^*]+)\*|`([^`]+)`|\{\{([\w.-]+)\}\}/g;

/** Splits text into spans: **bold**, *italic*, `code` and {{key}} (bold, in the interface's words). */
export function parseSpans(text: string, resolve: KeyResolver): Span[] {
  const spans: Span[] = [];
  let last = 0;
  const plain = (to: number) => {
    if (to > last) spans.push({ text: text.slice(last, to) });
  };
  // Interface names may stand inside bold or italic text ("**{{toolbar.file}} ▸ {{help.menu}}**").
  const names = (inner: string) => inner.replace(/\{\{([\w.-]+)\}\}/g, (_, key: string) => resolve(key));
  for (const m of text.matchAll(INLINE)) {
    plain(m.index);
    if (m[1] !== undefined) spans.push({ text: names(m[1]), bold: true });
    else if (m[2] !== undefined) spans.push({ text: names(m[2]), italic: true });
    else if (m[3] !== undefined) spans.push({ text: m[3], code: true });
    else spans.push({ text: resolve(m[4]!), bold: true });
    last = m.index + m[0].length;
  }
  plain(text.length);
  return spans;
}

/** The keys a chapter's source names with {{key}}. */
export function keysOf(source: string): string[] {
  return [...source.matchAll(/\{\{([\w.-]+)\}\}/g)].map((m) => m[1]!);
}

/** The image sources ("img/<name>.png") a chapter's source shows. */
export function imagesOf(source: string): string[] {
  return [...source.matchAll(/^!\[[^\]]*\]\(([^)]+)\)\s*$/gm)].map((m) => m[1]!);
}

const cells = (line: string) =>
  line
    .trim()
    .replace(/^\||\|$/g, '')
    .split('|')
    .map((c) => c.trim());

/** Reads one chapter's source; a malformed line is a build error naming the chapter and line. */
export function parseChapter(id: string, source: string, resolve: KeyResolver): Chapter {
  const lines = source.replace(/\r\n?/g, '\n').split('\n');
  const blocks: Block[] = [];
  const sections: Section[] = [];
  let paragraph: string[] = [];
  let list: { kind: 'bullets' | 'numbers'; start: number; items: string[] } | null = null;
  let table: string[][] | null = null;

  const spans = (text: string, line: number) => {
    try {
      return parseSpans(text, resolve);
    } catch (e) {
      throw new Error(`${id}, line ${line}: ${(e as Error).message}`);
    }
  };
  let lineNo = 0;
  const flush = () => {
    if (paragraph.length) blocks.push({ kind: 'paragraph', spans: spans(paragraph.join(' '), lineNo) });
    if (list?.kind === 'bullets') blocks.push({ kind: 'bullets', items: list.items.map((t) => spans(t, lineNo)) });
    if (list?.kind === 'numbers') blocks.push({ kind: 'numbers', start: list.start, items: list.items.map((t) => spans(t, lineNo)) });
    if (table) blocks.push({ kind: 'table', rows: table.map((row) => row.map((c) => spans(c, lineNo))) });
    paragraph = [];
    list = null;
    table = null;
  };

  for (const [i, raw] of lines.entries()) {
    lineNo = i + 1;
    const line = raw.trimEnd();
    let m: RegExpExecArray | null;
    if (line.trim() === '') {
      flush();
    } else if ((m = /^(#{1,4}) (.+)$/.exec(line))) {
      flush();
      const level = m[1]!.length as 1 | 2 | 3 | 4;
      if ((level === 1) !== (blocks.length === 0)) throw new Error(`${id}, line ${lineNo}: the title, and only the title, is a level-1 heading`);
      const heading = spans(m[2]!, lineNo);
      if (level === 2 || level === 3) {
        const title = plainText(heading);
        sections.push({ id: anchorId(id, title, blocks.length), title, at: blocks.length });
      }
      blocks.push({ kind: 'heading', level, spans: heading });
    } else if (blocks.length === 0) {
      throw new Error(`${id}, line ${lineNo}: a chapter begins with its title ("# …")`);
    } else if (line === '---') {
      flush();
      blocks.push({ kind: 'rule' });
    } else if ((m = /^!\[([^\]]*)\]\(([^)]+)\)$/.exec(line))) {
      flush();
      if (!/^img\/[\w.-]+\.png$/.test(m[2]!)) throw new Error(`${id}, line ${lineNo}: an image is "img/<name>.png"`);
      blocks.push({ kind: 'image', src: m[2]!, caption: m[1]! });
    } else if ((m = /^> ?(.*)$/.exec(line))) {
      flush();
      blocks.push({ kind: 'note', spans: spans(m[1]!, lineNo) });
    } else if ((m = /^- (.+)$/.exec(line))) {
      if (list?.kind !== 'bullets') flush();
      list ??= { kind: 'bullets', start: 1, items: [] };
      list.items.push(m[1]!);
    } else if ((m = /^(\d+)\. (.+)$/.exec(line))) {
      if (list?.kind !== 'numbers') flush();
      list ??= { kind: 'numbers', start: Number(m[1]), items: [] };
      list.items.push(m[2]!);
    } else if (line.startsWith('|')) {
      if (!table) flush();
      table ??= [];
      if (!/^\|[\s|:-]+\|$/.test(line)) table.push(cells(line));
    } else if (list && /^\s+\S/.test(raw)) {
      // An indented line continues the list item above it.
      list.items[list.items.length - 1] += ' ' + line.trim();
    } else {
      if (list || table) flush();
      paragraph.push(line.trim());
    }
  }
  flush();
  const title = blocks[0];
  if (title?.kind !== 'heading') throw new Error(`${id}: the chapter is empty`);
  return { id, title: plainText(title.spans), blocks, sections };
}

function blockText(block: Block): string {
  switch (block.kind) {
    case 'heading':
    case 'paragraph':
    case 'note':
      return plainText(block.spans);
    case 'bullets':
    case 'numbers':
      return block.items.map(plainText).join(' ');
    case 'table':
      return block.rows.map((row) => row.map(plainText).join(' ')).join(' ');
    case 'image':
      return block.caption;
    case 'rule':
      return '';
  }
}

const joined = (blocks: readonly Block[]) =>
  blocks
    .map(blockText)
    .filter((t) => t !== '')
    .join(' ');

/** One entry for each chapter (its introduction) and one for each of its sections. */
export function searchIndex(chapters: readonly Chapter[]): IndexEntry[] {
  const entries: IndexEntry[] = [];
  for (const chapter of chapters) {
    const ends = [...chapter.sections.map((s) => s.at), chapter.blocks.length];
    entries.push({ chapter: chapter.id, section: '', title: chapter.title, path: chapter.title, text: joined(chapter.blocks.slice(1, ends[0])) });
    chapter.sections.forEach((section, i) => {
      entries.push({
        chapter: chapter.id,
        section: section.id,
        title: section.title,
        path: chapter.title,
        text: joined(chapter.blocks.slice(section.at + 1, ends[i + 1])),
      });
    });
  }
  return entries;
}
