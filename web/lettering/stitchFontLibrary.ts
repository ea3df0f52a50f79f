// The stitch-font library: the catalogue of stitch fonts the user imported,
// edited and keeps, in the shell's catalogue file. It loads once (the first
// load is shared), checking every entry and its content identity; every
// change runs on one promise chain, loads first (so a failed load is tried
// again, and a catalogue is never written from an empty state), and writes
// the whole catalogue before the state changes. The starter font joins the
// library the first time a library is read on this computer.
//
//   await stitchFontLibrary.load();
//   const added = await stitchFontLibrary.add(draft.fonts);
//   const groups = familyGroups(get(stitchFontLibrary.state).fonts);
import { writable, type Readable } from 'svelte/store';
import type { StitchFont } from '../document/model';
import { checkStitchFont } from '../engine/fonts';
import { formatNumber, translate } from '../platform/i18n';
import { invoke } from '../platform/ipc';
import { readStored, writeStored } from '../platform/storage';
import { starterFonts } from './starterFonts';

export interface LibraryState {
  readonly fonts: readonly StitchFont[];
  readonly ready: boolean;
  readonly error: string | null;
}

const MAX_FONTS = 4096;
const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
const MAX_CATALOGUE_BYTES = 512 * 1024 * 1024;
export const STARTER_JOINED_KEY = 'tessaline.starterFonts.v1';

/** Where the catalogue lives: the shell's file, or a store of the tests' own. */
export interface CatalogueStore {
  read(): Promise<string>;
  write(text: string): Promise<void>;
}

export const shellCatalogue: CatalogueStore = {
  read: () => invoke<string>('stitch_font_library_read'),
  write: async (text) => void (await invoke('stitch_font_library_write', { json: text })),
};

/** The font checked by the model and given its identity as computed; "Font catalogue integrity mismatch" when `stored` and the computed identity differ. */
export function checkedFont(record: unknown, stored: boolean): StitchFont {
  const { font, storedId, storedContentVersion } = checkStitchFont(record);
  if (stored && (storedId !== font.id || storedContentVersion !== font.contentVersion)) throw new Error('Font catalogue integrity mismatch');
  return font;
}

export class StitchFontLibrary {
  private readonly store = writable<LibraryState>({ fonts: [], ready: false, error: null });
  private current: LibraryState = { fonts: [], ready: false, error: null };
  private loading: Promise<void> | null = null;
  private loaded = false;
  private chain: Promise<unknown> = Promise.resolve();
  readonly state: Readable<LibraryState> = { subscribe: this.store.subscribe };

  constructor(
    private readonly catalogue: CatalogueStore = shellCatalogue,
    /** The fonts that join a library read for the first time on this computer. */
    private readonly starter: () => Promise<readonly StitchFont[]> = async () => [],
  ) {}

  get(): LibraryState {
    return this.current;
  }

  /** Fills the state once; later calls share the first run (a failed run is tried again by the next). */
  load(): Promise<void> {
    if (this.loaded) return Promise.resolve();
    this.loading ??= this.readCatalogue().finally(() => (this.loading = null));
    return this.loading;
  }

  retry(): Promise<void> {
    if (this.current.error) this.set({ ...this.current, error: null });
    return this.load();
  }

  add(fonts: readonly StitchFont[]): Promise<number> {
    return this.mutate((list) => {
      const next = [...list];
      const ids = new Set(next.map((f) => f.id));
      for (const record of fonts) {
        const font = checkedFont(record, false);
        if (ids.has(font.id)) continue;
        ids.add(font.id);
        next.push(font);
      }
      return { list: next, answer: next.length - list.length };
    });
  }

  remove(ids: readonly string[]): Promise<void> {
    const gone = new Set(ids);
    return this.mutate((list) => ({ list: list.filter((f) => !gone.has(f.id)), answer: undefined }));
  }

  rename(ids: readonly string[], name: string): Promise<void> {
    const chosen = new Set(ids);
    const trimmed = name.trim();
    return this.mutate((list) => ({ list: list.map((f) => (chosen.has(f.id) && trimmed ? { ...f, name: trimmed } : f)), answer: undefined }));
  }

  setFavorite(ids: readonly string[], favorite: boolean): Promise<void> {
    const chosen = new Set(ids);
    return this.mutate((list) => ({
      list: list.map((f) => {
        if (!chosen.has(f.id)) return f;
        const { favorite: _f, ...rest } = f;
        return favorite ? { ...rest, favorite: true as const } : rest;
      }),
      answer: undefined,
    }));
  }

  toggleFavorite(id: string): Promise<void> {
    const font = this.current.fonts.find((f) => f.id === id);
    return this.setFavorite([id], !font?.favorite);
  }

  /** Removes the ids, then appends the given fonts whose ids are not present. */
  replace(ids: readonly string[], fonts: readonly StitchFont[]): Promise<void> {
    const gone = new Set(ids);
    return this.mutate((list) => {
      const next = list.filter((f) => !gone.has(f.id));
      const present = new Set(next.map((f) => f.id));
      for (const record of fonts) {
        const font = checkedFont(record, false);
        if (!present.has(font.id)) {
          present.add(font.id);
          next.push(font);
        }
      }
      return { list: next, answer: undefined };
    });
  }

  private async readCatalogue(): Promise<void> {
    try {
      const text = await this.catalogue.read();
      const records = JSON.parse(text) as unknown;
      if (!Array.isArray(records) || records.length > MAX_FONTS) throw new Error('Invalid font library');
      // Each font's check parses it in the engine (a large font takes a good part of a second):
      // the page gets its turn between fonts.
      let fonts: StitchFont[] = [];
      for (const record of records) {
        fonts.push(checkedFont(record, true));
        await nextTurn();
      }
      if (readStored(STARTER_JOINED_KEY) !== '1') {
        const ids = new Set(fonts.map((f) => f.id));
        const joining = (await this.starter()).map((f) => checkedFont(f, false)).filter((f) => !ids.has(f.id));
        if (joining.length > 0) {
          fonts = [...fonts, ...joining];
          await this.catalogue.write(JSON.stringify(fonts));
        }
        writeStored(STARTER_JOINED_KEY, '1');
      }
      this.loaded = true;
      this.set({ fonts, ready: true, error: null });
    } catch (error) {
      this.set({ ...this.current, ready: true, error: error instanceof Error ? error.message : String(error) });
    }
  }

  /** One change after the others: load first (refusing with the load's error), compute, write, then show. */
  private mutate<T>(change: (list: readonly StitchFont[]) => { list: readonly StitchFont[]; answer: T }): Promise<T> {
    const run = this.chain.then(async () => {
      await this.load();
      if (!this.loaded) throw new Error(this.current.error ?? 'Invalid font library');
      const { list, answer } = change(this.current.fonts);
      if (list.length > MAX_FONTS) throw new Error('Font library count limit');
      const text = JSON.stringify(list);
      if (new TextEncoder().encode(text).length > MAX_CATALOGUE_BYTES) throw new Error('Font library size limit');
      await this.catalogue.write(text);
      this.set({ fonts: list, ready: true, error: null });
      return answer;
    });
    this.chain = run.catch(() => undefined);
    return run;
  }

  private set(state: LibraryState) {
    this.current = state;
    this.store.set(state);
  }
}

/** The family key: NFKC, trimmed, runs of white space, "_" and "-" as one space, lower case. */
export const familyKey = (family: string) =>
  family
    .normalize('NFKC')
    .trim()
    .replace(/[\s_-]+/g, ' ')
    .toLowerCase();

const SIZE_SUFFIX = /[. _-]+(\d{3}|\d+(?:[.,]\d+)?\s*(?:in|inch|mm))$/i;

export interface FamilyGroup {
  readonly key: string;
  readonly name: string;
  readonly fonts: readonly StitchFont[];
  readonly favorite: boolean;
}

const collator = new Intl.Collator();

/** The fonts grouped by family: each group's sizes in order, favourite groups first, then by name. */
export function familyGroups(fonts: readonly StitchFont[]): FamilyGroup[] {
  const byKey = new Map<string, StitchFont[]>();
  for (const f of fonts) {
    const key = familyKey(f.family);
    (byKey.get(key) ?? byKey.set(key, []).get(key)!).push(f);
  }
  const groups = [...byKey].map(([key, list]) => {
    const sorted = [...list].sort(
      (a, b) => a.nominalHeightMm - b.nominalHeightMm || collator.compare(a.name, b.name) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0),
    );
    const named = sorted.find((f) => familyKey(f.name.replace(SIZE_SUFFIX, '')) !== key);
    return { key, name: named?.name ?? sorted[0]!.family, fonts: sorted, favorite: sorted.some((f) => f.favorite) };
  });
  return groups.sort((a, b) => Number(b.favorite) - Number(a.favorite) || collator.compare(a.name, b.name));
}

/** The backup file name: the given (or single font's) name with unsafe characters as "-", then "-fonts.zip"; else the library's. */
export function backupFileName(fonts: readonly StitchFont[], name?: string): string {
  const base = name ?? (fonts.length === 1 ? fonts[0]!.name : undefined);
  return base === undefined ? 'Tessaline-font-library.zip' : `${base.replace(/[\\/:*?"<>|]/g, '-')}-fonts.zip`;
}

/** The size a font shows: "Original" translated, a millimetre label as number and unit, any other label with a dot and the height. */
export function displaySize(font: Pick<StitchFont, 'sizeLabel' | 'nominalHeightMm'>, original: string, mm: (v: number) => string): string {
  if (font.sizeLabel === 'Original') return original;
  if (/^\s*\d+(?:[.,]\d+)?\s*mm\s*$/i.test(font.sizeLabel)) return mm(font.nominalHeightMm);
  return `${font.sizeLabel} · ${mm(font.nominalHeightMm)}`;
}

/** The size a font shows, in the interface's language. */
export const shownSize = (font: Pick<StitchFont, 'sizeLabel' | 'nominalHeightMm'>) =>
  displaySize(font, translate('fonts.originalSize'), (v) => `${formatNumber(Math.round(v * 10) / 10)} mm`);

/** The page's stitch-font library. */
export const stitchFontLibrary = new StitchFontLibrary(shellCatalogue, starterFonts);
