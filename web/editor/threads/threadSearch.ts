// Searching and sorting thread colours: query words that name a colour family
// (in any of the interface languages) match by the colour itself, other words
// by the code and name; two orders for lists, by colour and by number.
//
//   matchesQuery(entry, 'rot 10');   // a red whose code or name holds "10"
//   threadIndex(entries).matching('rot 10');   // the same, over a list prepared once
//   sortEntries(entries, 'color');
import type { PaletteEntry } from '../../document/model';
import { ciede2000, hexToHsl, hexToLab } from './colorDifference';
import { colorIdentityKey } from '../../document/colors';

export type ColorFamily = 'red' | 'orange' | 'yellow' | 'green' | 'cyan' | 'blue' | 'purple' | 'pink' | 'brown' | 'white' | 'gray' | 'black';

const FAMILY_WORDS: Readonly<Record<ColorFamily, string>> = {
  red: 'red rot rouge rojo roja czerwony czerwona czerwone',
  orange: 'orange orangefarben naranja anaranjado pomaranczowy pomaranczowa',
  yellow: 'yellow gelb jaune amarillo amarilla zolty zolta',
  green: 'green grun gruen vert verte verde zielony zielona',
  cyan: 'cyan turkis tuerkis turquoise turquesa turkusowy',
  blue: 'blue blau bleu bleue azul niebieski niebieska',
  purple: 'purple violet violett lila pourpre morado violeta fioletowy',
  pink: 'pink rosa rose rosado rosada rozowy rozowa',
  brown: 'brown braun brun marron marronowy brazowy brazowa beige sand tan',
  white: 'white weiss blanc blanche blanco blanca bialy biala ivory elfenbein creme cream',
  gray: 'gray grey grau gris szary szara silber silver argent plata srebrny',
  black: 'black schwarz noir noire negro negra czarny czarna',
};

const FAMILY_OF_WORD = new Map<string, ColorFamily>(
  Object.entries(FAMILY_WORDS).flatMap(([family, words]) => words.split(' ').map((w) => [w, family as ColorFamily] as const)),
);

/** Lower case, "ß" as "ss", "ł" as "l", diacritics removed. */
export function normalizeText(text: string): string {
  return text.toLowerCase().replace(/ß/g, 'ss').replace(/ł/g, 'l').normalize('NFD').replace(/\p{M}/gu, '');
}

/** The colour family a hex colour falls into. */
export function colorFamily(hex: string): ColorFamily {
  const { h, s, l } = hexToHsl(hex);
  if (l < 0.12) return 'black';
  if (l > 0.9 && s < 0.3) return 'white';
  if (s < 0.16) return 'gray';
  if (h >= 15 && h < 65 && (l < 0.43 || (s < 0.55 && l < 0.85))) return 'brown';
  if (h >= 325 && l >= 0.63) return 'pink';
  if (h < 15 || h >= 345) return 'red';
  if (h < 45) return 'orange';
  if (h < 70) return 'yellow';
  if (h < 165) return 'green';
  if (h < 200) return 'cyan';
  if (h < 265) return 'blue';
  if (h < 325) return 'purple';
  return 'pink';
}

type Searchable = Pick<PaletteEntry, 'hex' | 'name' | 'thread'>;

/** Whether every word of the query matches the entry (an empty query matches all). */
export function matchesQuery(entry: Searchable, query: string): boolean {
  const words = queryWords(query);
  return words.length === 0 || matchesWords(words, searchText(entry), () => colorFamily(entry.hex));
}

const queryWords = (query: string) => normalizeText(query).split(/\s+/).filter(Boolean);
const searchText = (entry: Searchable) => normalizeText(`${entry.thread?.code ?? ''} ${entry.name}`);

function matchesWords(words: readonly string[], text: string, familyOf: () => ColorFamily): boolean {
  let family: ColorFamily | undefined;
  return words.every((w) => {
    const named = FAMILY_OF_WORD.get(w);
    if (named) return named === (family ??= familyOf());
    return text.includes(w);
  });
}

/**
 * A list prepared for searching as you type: each entry's search text and
 * colour family are worked out once, so a keystroke only compares words.
 *
 *   const index = threadIndex(entries);
 *   index.matching('rot 10');   // the set of the entries that match
 */
export function threadIndex<T extends Searchable>(entries: readonly T[]): { matching(query: string): ReadonlySet<T> } {
  const prepared = entries.map((entry) => ({ entry, text: searchText(entry), family: undefined as ColorFamily | undefined }));
  const all: ReadonlySet<T> = new Set(entries);
  return {
    matching(query) {
      const words = queryWords(query);
      if (words.length === 0) return all;
      const found = new Set<T>();
      for (const p of prepared) if (matchesWords(words, p.text, () => (p.family ??= colorFamily(p.entry.hex)))) found.add(p.entry);
      return found;
    },
  };
}

/** The first `limit` entries of the list that are in the matching set, in list order. */
export function firstMatches<T>(entries: readonly T[], matching: ReadonlySet<T>, limit: number): ReadonlySet<T> {
  if (matching.size <= limit) return matching;
  const first = new Set<T>();
  for (const e of entries) {
    if (first.size >= limit) break;
    if (matching.has(e)) first.add(e);
  }
  return first;
}

const collator = new Intl.Collator('en', { numeric: true });

type Sortable = Searchable & Pick<PaletteEntry, 'id'>;

function byNumber(a: Sortable, b: Sortable): number {
  return collator.compare(a.thread?.code ?? '', b.thread?.code ?? '') || collator.compare(a.name, b.name) || collator.compare(a.id, b.id);
}

/** A copy of the entries in colour order (greys first, by lightness; then hue buckets of 15 degrees, by lightness) or by number. */
export function sortEntries<T extends Sortable>(entries: readonly T[], mode: 'color' | 'number'): T[] {
  if (mode === 'number') return [...entries].sort(byNumber);
  const keyed = entries.map((e) => {
    const { h, s, l } = hexToHsl(e.hex);
    return { e, grey: s < 0.16, bucket: Math.floor(h / 15), l };
  });
  keyed.sort((a, b) => {
    if (a.grey !== b.grey) return a.grey ? -1 : 1;
    if (!a.grey && a.bucket !== b.bucket) return a.bucket - b.bucket;
    return a.l - b.l || byNumber(a.e, b.e);
  });
  return keyed.map((k) => k.e);
}

// Candidates are records that live as long as their list; their identity key is built once.
const keys = new WeakMap<object, string>();
function keyOf(entry: Searchable): string {
  let key = keys.get(entry);
  if (key === undefined) keys.set(entry, (key = colorIdentityKey(entry)));
  return key;
}

/**
 * The three candidates nearest to `entry` by CIEDE2000, leaving out those that
 * are the same thread; equal differences keep the candidates' order.
 */
export function nearestThreads<T extends Searchable>(entry: Searchable, candidates: readonly T[]): T[] {
  const target = hexToLab(entry.hex);
  const key = colorIdentityKey(entry);
  const best: { c: T; d: number }[] = [];
  for (const c of candidates) {
    if (keyOf(c) === key) continue;
    const d = ciede2000(target, hexToLab(c.hex));
    if (best.length === 3 && d >= best[2]!.d) continue;
    let at = best.length;
    while (at > 0 && best[at - 1]!.d > d) at--;
    best.splice(at, 0, { c, d });
    if (best.length > 3) best.pop();
  }
  return best.map((b) => b.c);
}
