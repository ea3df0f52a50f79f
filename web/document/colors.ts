// Colours and palettes of the design model: thread identity, labels, the
// palette edits and the recent-colour list, and the walk that finds and
// rewrites palette references inside objects and generators.
//
// Two palette colours are the same thread when their identity keys match:
// the thread triple when there is one, else the lower-case six-digit hex.
//
//   sameColor({ hex: '#ABC' }, { hex: '#aabbcc' });           // true
//   const palette = mergePaletteColors(project.palette, picked);
import { randomUuid } from '../platform/uuid';
import { devFreeze } from './model';
import type { DesignObject, PaletteEntry, Project } from './model';
import { validateThreadColor } from './params';

type ColorLike = Pick<PaletteEntry, 'hex' | 'thread'>;

const HEX = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i;
const MAX_RECENT = 8;
const MISSING_COLOR = '#888888';

/** "#abc" and "#AABBCC" both as "#aabbcc"; text that is no hex colour only in lower case. */
function sixDigitHex(hex: string): string {
  const lower = hex.toLowerCase();
  return /^#[0-9a-f]{3}$/.test(lower) ? `#${lower[1]}${lower[1]}${lower[2]}${lower[2]}${lower[3]}${lower[3]}` : lower;
}

export function colorIdentityKey(entry: ColorLike): string {
  const t = entry.thread;
  return t ? JSON.stringify([t.manufacturer, t.series, t.code]) : sixDigitHex(entry.hex);
}

export const sameColor = (a: ColorLike, b: ColorLike) => colorIdentityKey(a) === colorIdentityKey(b);

/** With a thread: manufacturer, series, code and name, the non-empty ones joined by " · "; else the name. */
export function colorLabel(entry: Pick<PaletteEntry, 'name' | 'thread'>): string {
  const t = entry.thread;
  if (!t) return entry.name;
  return [t.manufacturer, t.series, t.code, entry.name].filter((part) => part !== '').join(' · ');
}

export const hasThreadIdentity = (entry: Pick<PaletteEntry, 'thread' | 'catalogRef'>) => entry.thread !== undefined || entry.catalogRef !== undefined;

/**
 * The palette with every addition it lacks by identity appended, unlocked;
 * an addition whose id is taken gets a new UUID. Each addition is checked
 * first (the colour check's errors propagate). Answers the same palette when
 * nothing was added.
 */
export function mergePaletteColors(palette: readonly PaletteEntry[], additions: readonly unknown[]): readonly PaletteEntry[] {
  const keys = new Set(palette.map(colorIdentityKey));
  const ids = new Set(palette.map((e) => e.id));
  const added: PaletteEntry[] = [];
  for (const addition of additions) {
    // An addition without an id of its own gets a fresh one.
    const { locked: _locked, ...entry } = validateThreadColor(addition, randomUuid());
    const key = colorIdentityKey(entry);
    if (keys.has(key)) continue;
    const id = ids.has(entry.id) ? randomUuid() : entry.id;
    keys.add(key);
    ids.add(id);
    added.push({ ...entry, id });
  }
  return added.length === 0 ? palette : devFreeze([...palette, ...added]);
}

/** The hex colours of `list` as lower-case six-digit hex, without repeats, at most 8. */
export function normalizeRecentColors(list: unknown): string[] {
  if (!Array.isArray(list)) return [];
  const out: string[] = [];
  for (const v of list) {
    if (typeof v !== 'string' || !HEX.test(v)) continue;
    const hex = sixDigitHex(v);
    if (!out.includes(hex)) out.push(hex);
    if (out.length === MAX_RECENT) break;
  }
  return out;
}

/** The fabric colour of an appliqué object, undefined for other modes. */
const fabricOf = (object: DesignObject | undefined) => (object?.params.mode === 'applique' ? object.params.fabricHex : undefined);

/**
 * The project `after` with the colours an edit introduced put in front of its
 * recent colours: palette entries new or with a changed hex (in palette
 * order, so the last one ends up first), then appliqué fabrics that changed.
 * Answers `after` itself when the edit introduced no colour.
 */
export function rememberChangedColors(before: Project, after: Project): Project {
  const found: string[] = [];
  if (before.palette !== after.palette) {
    const old = new Map(before.palette.map((e) => [e.id, e.hex.toLowerCase()]));
    for (const entry of after.palette) {
      if (old.get(entry.id) !== entry.hex.toLowerCase()) found.unshift(entry.hex);
    }
  }
  if (before.objects !== after.objects) {
    const old = new Map(before.objects.map((o) => [o.id, o]));
    for (const object of after.objects) {
      const fabric = fabricOf(object);
      if (fabric !== undefined && fabric !== fabricOf(old.get(object.id))) found.unshift(fabric);
    }
  }
  if (found.length === 0) return after;
  const recent = normalizeRecentColors([...found, ...(after.recentColors ?? [])]);
  const { recentColors: _old, ...rest } = after;
  return devFreeze(recent.length > 0 ? { ...rest, recentColors: recent } : rest);
}

/** The colour an object is drawn in: an appliqué's fabric, else its palette entry's hex (grey when missing). */
export function pickColorOf(object: DesignObject, palette: readonly PaletteEntry[]): string {
  return fabricOf(object) ?? palette.find((e) => e.id === object.colorId)?.hex ?? MISSING_COLOR;
}

const DARK_TONE_LUMINANCE = relativeLuminance('#262a33')!;
const MIN_CONTRAST = 3;

function relativeLuminance(hex: string): number | null {
  if (!HEX.test(hex)) return null;
  const six = sixDigitHex(hex);
  const channel = (i: number) => {
    const c = parseInt(six.slice(1 + 2 * i, 3 + 2 * i), 16) / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * channel(0) + 0.7152 * channel(1) + 0.0722 * channel(2);
}

const contrast = (a: number, b: number) => (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);

/** The background tone of a thread thumbnail: `tone`, unless the colour shows clearly better on the other. */
export function contrastTone(hex: string, tone: 'light' | 'dark'): 'light' | 'dark' {
  const luminance = relativeLuminance(hex);
  if (luminance === null) return tone;
  const of = (t: 'light' | 'dark') => contrast(luminance, t === 'light' ? 1 : DARK_TONE_LUMINANCE);
  const other = tone === 'light' ? 'dark' : 'light';
  return of(tone) < MIN_CONTRAST && of(other) > of(tone) ? other : tone;
}

// Palette references inside objects and generators: string values of
// "colorId", the strings of "threadIds" lists and the values of
// "threadColorIds" maps. Geometry and font records hold none and are not
// entered.
const NO_COLOR_REFERENCES = new Set(['path', 'commands', 'stitches', 'glyphs', 'font', 'anchors', 'handles', 'widthProfile']);

type Json = Readonly<Record<string, unknown>>;
const isRecord = (v: unknown): v is Json => typeof v === 'object' && v !== null && !Array.isArray(v);

/** `value` with every palette reference mapped; unchanged records are answered by reference. */
function mapColorReferences<T>(value: T, map: (id: string) => string): T {
  if (Array.isArray(value)) return mapList(value, (v) => mapColorReferences(v, map)) as T;
  if (!isRecord(value)) return value;
  let out: Record<string, unknown> | null = null;
  for (const [key, v] of Object.entries(value)) {
    if (NO_COLOR_REFERENCES.has(key)) continue;
    let next: unknown;
    if (key === 'colorId' && typeof v === 'string') next = map(v);
    else if (key === 'threadIds' && Array.isArray(v)) next = mapList(v, (id) => (typeof id === 'string' ? map(id) : id));
    else if (key === 'threadColorIds' && isRecord(v)) next = mapValues(v, (id) => (typeof id === 'string' ? map(id) : id));
    else next = mapColorReferences(v, map);
    if (next !== v) (out ??= { ...value })[key] = next;
  }
  return (out ?? value) as T;
}

function mapList<T>(list: readonly T[], map: (v: T) => T): readonly T[] {
  let out: T[] | null = null;
  list.forEach((v, i) => {
    const next = map(v);
    if (next !== v) (out ??= [...list])[i] = next;
  });
  return out ?? list;
}

function mapValues(record: Json, map: (v: unknown) => unknown): Json {
  let out: Record<string, unknown> | null = null;
  for (const [key, v] of Object.entries(record)) {
    const next = map(v);
    if (next !== v) (out ??= { ...record })[key] = next;
  }
  return out ?? record;
}

/** The palette ids referenced anywhere in the project's objects and generators. */
export function usedColorIds(project: Pick<Project, 'objects' | 'generators'>): Set<string> {
  const used = new Set<string>();
  const note = (id: string) => {
    used.add(id);
    return id;
  };
  mapColorReferences(project.objects, note);
  mapColorReferences(project.generators ?? {}, note);
  return used;
}

/**
 * The project with a whole new palette. `replacements` maps old palette ids
 * to new ones; every reference is rewritten through it. Fails with
 * "invalid palette ids" (empty palette, repeated ids), "used colour needs
 * replacement" (a used colour would vanish), "invalid colour replacement",
 * or the colour check's errors; the caller keeps the previous project.
 */
export function replacePalette(project: Project, entries: readonly unknown[], replacements: Readonly<Record<string, string>> = {}): Project {
  const palette = entries.map((e) => validateThreadColor(e));
  const ids = new Set(palette.map((e) => e.id));
  if (palette.length === 0 || ids.size !== palette.length) throw new Error('invalid palette ids');
  const replaced = new Map(Object.entries(replacements));
  for (const id of usedColorIds(project)) {
    if (!ids.has(id) && !ids.has(replaced.get(id) ?? '')) throw new Error('used colour needs replacement');
  }
  const oldIds = new Set(project.palette.map((e) => e.id));
  for (const [from, to] of replaced) {
    if (!oldIds.has(from) || !ids.has(to)) throw new Error('invalid colour replacement');
  }
  if (replaced.size === 0) {
    if (JSON.stringify(palette) === JSON.stringify(project.palette)) return project;
    return devFreeze({ ...project, palette });
  }
  const map = (id: string) => replaced.get(id) ?? id;
  const objects = mapColorReferences(project.objects, map);
  const generators = project.generators && mapColorReferences(project.generators, map);
  return devFreeze({ ...project, palette, objects, ...(generators && { generators }) });
}
