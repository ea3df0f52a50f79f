// A small renderer for the legal texts' light markup: headings, rules, lists
// and paragraphs with bold, italic and code spans. Any text is accepted and
// shown as it stands where it follows none of these rules.
//
//   renderLegalText('# Terms\n\nRead **this**.');
//   // [{kind:'heading', level:2, spans:[...]}, {kind:'paragraph', lines:[[...]]}]

export type Span = { readonly style: 'plain' | 'bold' | 'italic' | 'code'; readonly text: string };

export type LegalBlock =
  | { readonly kind: 'heading'; readonly level: 2 | 3 | 4; readonly spans: readonly Span[] }
  | { readonly kind: 'rule' }
  | { readonly kind: 'list'; readonly items: readonly (readonly Span[])[] }
  /** Each entry of `lines` is one piece between forced line breaks. */
  | { readonly kind: 'paragraph'; readonly lines: readonly (readonly Span[])[] };

const SPAN_PATTERN = /\*\*([^*]+)\*\*|`([^`]+)`|\*([^*]+)\*|_([^_]+)_/g;

/** The inline spans of one piece of text, scanned left to right without nesting. */
export function inlineSpans(text: string): Span[] {
  const spans: Span[] = [];
  let at = 0;
  const plain = (until: number) => {
    if (until > at) spans.push({ style: 'plain', text: text.slice(at, until) });
  };
  for (const m of text.matchAll(SPAN_PATTERN)) {
    plain(m.index);
    if (m[1] !== undefined) spans.push({ style: 'bold', text: m[1] });
    else if (m[2] !== undefined) spans.push({ style: 'code', text: m[2] });
    else spans.push({ style: 'italic', text: (m[3] ?? m[4])! });
    at = m.index + m[0].length;
  }
  plain(text.length);
  return spans;
}

export function renderLegalText(text: string): LegalBlock[] {
  const blocks: LegalBlock[] = [];
  let list: string[] | null = null;
  // The open paragraph: its pieces, the last one still collecting lines.
  let paragraph: string[][] | null = null;

  const endList = () => {
    if (list) blocks.push({ kind: 'list', items: list.map(inlineSpans) });
    list = null;
  };
  const endParagraph = () => {
    if (paragraph) {
      const lines = paragraph.map((piece) => piece.join(' ').trim()).filter((piece) => piece !== '');
      if (lines.length > 0) blocks.push({ kind: 'paragraph', lines: lines.map(inlineSpans) });
    }
    paragraph = null;
  };

  for (const raw of text.split('\n')) {
    const withBreak = raw.endsWith('\r') ? raw.slice(0, -1) : raw;
    const line = withBreak.trimEnd();
    if (line.trim() === '') {
      endParagraph();
      endList();
      continue;
    }
    const heading = /^(#{1,3})\s+(.*)$/.exec(line);
    if (heading) {
      endParagraph();
      endList();
      blocks.push({ kind: 'heading', level: (heading[1]!.length + 1) as 2 | 3 | 4, spans: inlineSpans(heading[2]!.trim()) });
      continue;
    }
    if (/^(?:-{3,}|\*{3,}|_{3,})$/.test(line)) {
      endParagraph();
      endList();
      blocks.push({ kind: 'rule' });
      continue;
    }
    const item = /^\s*[-*]\s+(.*)$/.exec(line);
    if (item) {
      endParagraph();
      (list ??= []).push(item[1]!.trim());
      continue;
    }
    if (list && /^ {2,}\S/.test(line)) {
      const items: string[] = list;
      items[items.length - 1] += ' ' + line.trim();
      continue;
    }
    endList();
    const quoted = line.replace(/^>\s?/, '');
    paragraph ??= [[]];
    paragraph[paragraph.length - 1]!.push(quoted);
    // Two trailing spaces (on the line before trimming) force a break after it.
    if (/ {2,}$/.test(withBreak)) paragraph.push([]);
  }
  endParagraph();
  endList();
  return blocks;
}
