// Palette edits the panels offer, as values: new colours named in sequence,
// colours merged in by identity, and the suggestion that swaps every used
// colour for a chosen thread. The project store applies the results.
//
//   nextColorName(palette);   // 'Farbe 4' when "Farbe 3" is the highest
import { colorIdentityKey, mergePaletteColors } from '../../document/colors';
import type { PaletteEntry } from '../../document/model';
import { randomUuid } from '../../platform/uuid';

const COLOR_NAME = /^Farbe (\d+)$/;

/** "Farbe n", n one more than the highest number already following "Farbe " in the names (1 when none). */
export function nextColorName(palette: readonly Pick<PaletteEntry, 'name'>[]): string {
  let highest = 0;
  for (const e of palette) {
    const n = COLOR_NAME.exec(e.name)?.[1];
    if (n !== undefined) highest = Math.max(highest, Number(n));
  }
  return `Farbe ${highest + 1}`;
}

/**
 * The palette after each used colour is swapped for its chosen thread: the
 * chosen threads merged in (a thread already present is re-used), the
 * replaced colours gone unless locked, and the map from old ids to new ones.
 */
export function applySuggestions(
  palette: readonly PaletteEntry[],
  choices: ReadonlyMap<string, PaletteEntry>,
): { palette: readonly PaletteEntry[]; replacements: Record<string, string> } {
  const merged = mergePaletteColors(palette, [...choices.values()]);
  const byKey = new Map(merged.map((e) => [colorIdentityKey(e), e.id]));
  const replacements: Record<string, string> = {};
  for (const [usedId, choice] of choices) {
    const target = byKey.get(colorIdentityKey(choice))!;
    if (target !== usedId) replacements[usedId] = target;
  }
  const gone = new Set(Object.keys(replacements));
  return { palette: merged.filter((e) => !gone.has(e.id) || e.locked), replacements };
}

/**
 * The palette with `oldId` swapped for `target`: a target already in the
 * palette (by identity) is re-used, a new one takes the old colour's place;
 * the old colour goes unless it is locked. References follow the answered map.
 */
export function replaceColor(
  palette: readonly PaletteEntry[],
  oldId: string,
  target: PaletteEntry,
): { palette: readonly PaletteEntry[]; replacements: Record<string, string> } {
  const old = palette.find((e) => e.id === oldId);
  if (!old) return { palette, replacements: {} };
  const existing = palette.find((e) => colorIdentityKey(e) === colorIdentityKey(target));
  if (existing?.id === oldId) return { palette, replacements: {} };
  const { locked: _locked, ...fresh } = target;
  const added = existing ?? (palette.some((e) => e.id === fresh.id) ? { ...fresh, id: randomUuid() } : fresh);
  const next: PaletteEntry[] = [];
  for (const e of palette) {
    if (e.id === oldId) {
      if (e.locked) next.push(e);
      if (!existing) next.push(added);
    } else next.push(e);
  }
  return { palette: next, replacements: { [oldId]: added.id } };
}

/** The plural key of a template's colour count in the interface language. */
export function templateCountKey(n: number, locale: string): string {
  const form = new Intl.PluralRules(locale).select(n);
  return form === 'one' ? 'threads.templateCountOne' : form === 'few' ? 'threads.templateCountFew' : 'threads.templateCount';
}

/** How a touch drag on a palette row ends: undecided until 8 px, a swipe when mostly sideways, revealing past 35 px to the left. */
export function rowSwipe(dx: number, dy: number): 'undecided' | 'scroll' | 'reveal' | 'hide' | 'swiping' {
  if (Math.hypot(dx, dy) < 8) return 'undecided';
  if (Math.abs(dx) <= 1.3 * Math.abs(dy)) return 'scroll';
  if (dx < -35) return 'reveal';
  return dx > 0 ? 'hide' : 'swiping';
}

/** A palette a panel edits in place of the project's: its entries, the ids in use, and how a new palette is applied (throws to refuse). */
export interface PaletteTarget {
  readonly palette: readonly PaletteEntry[];
  readonly used: ReadonlySet<string>;
  apply(next: readonly PaletteEntry[], replacements: Record<string, string>): void;
}
