// The outline fonts the page has loaded, by name, in load order, with the
// page faces that draw their names and texts in the dialog. Installed fonts
// (and stored fonts read back) are "system" entries: the registry drops the
// unused ones beyond the three newest or 32 MiB, so browsing fonts does not
// fill the memory.
//
//   fontRegistry.register({ name: 'DejaVu Sans', font, data, system: true });
//   const entry = fontRegistry.find('DejaVu Sans');
//   await previewFaces.load('DejaVu Sans', entry.data);   // CSS family previewFaces.family('DejaVu Sans')
import type { LetteringFont } from './fontFront';

export interface LoadedFont {
  readonly name: string;
  readonly font: LetteringFont;
  readonly data: Uint8Array;
  /** Installed on the computer, or read back from the outline-font store. */
  readonly system: boolean;
  /** The tablet's PostScript name of an installed font. */
  readonly systemName?: string;
  /** Chosen by the user (from the system list or a file). */
  readonly userSelected?: boolean;
  /** Read back from the outline-font store. */
  readonly privateCopy?: boolean;
}

const KEEP_SYSTEM = 3;
const SYSTEM_BUDGET_BYTES = 32 * 1024 * 1024;

/** The page faces of fonts, under families that never repeat ("lq-fp-" and a counter), one per font name. */
class PreviewFaces {
  private counter = 0;
  private readonly faces = new Map<string, { family: string; face: FontFace | null; ready: Promise<boolean> }>();

  family(name: string): string | null {
    return this.faces.get(name)?.family ?? null;
  }

  /** Loads the font's face from its bytes (a blob: URL is refused by the page's font policy); a second call for the name shares the first. */
  load(name: string, data: Uint8Array): Promise<boolean> {
    const known = this.faces.get(name);
    if (known) return known.ready;
    const family = `lq-fp-${++this.counter}`;
    const entry = { family, face: null as FontFace | null, ready: Promise.resolve(false) };
    entry.ready = (async () => {
      if (typeof FontFace === 'undefined' || typeof document === 'undefined') return false;
      try {
        const face = new FontFace(family, data.slice().buffer);
        await face.load();
        document.fonts.add(face);
        entry.face = face;
        return true;
      } catch {
        return false;
      }
    })();
    this.faces.set(name, entry);
    return entry.ready;
  }

  remove(name: string): void {
    const entry = this.faces.get(name);
    if (!entry) return;
    this.faces.delete(name);
    if (entry.face && typeof document !== 'undefined') document.fonts.delete(entry.face);
  }

  /** A counter value for other page fonts (the glyph-preview fonts share it). */
  next(): number {
    return ++this.counter;
  }
}

export const previewFaces = new PreviewFaces();

export class FontRegistry {
  private entries: LoadedFont[] = [];
  private readonly listeners = new Set<() => void>();

  /** Replaces the entry of the same name (dropping its face when the font changed) or appends. */
  register(entry: LoadedFont): LoadedFont {
    const at = this.entries.findIndex((e) => e.name === entry.name);
    if (at >= 0) {
      if (this.entries[at]!.font !== entry.font) previewFaces.remove(entry.name);
      this.entries = this.entries.map((e, i) => (i === at ? entry : e));
    } else this.entries = [...this.entries, entry];
    this.changed();
    return entry;
  }

  list(): readonly LoadedFont[] {
    return this.entries;
  }

  find(name: string): LoadedFont | undefined {
    return this.entries.find((e) => e.name === name);
  }

  /**
   * Drops system fonts not in use: from the newest back, at most three of them
   * are kept, and only while their bytes fit the 32 MiB budget.
   */
  evictUnusedSystemFonts(inUse: ReadonlySet<string>): void {
    let kept = 0;
    let budget = SYSTEM_BUDGET_BYTES;
    const drop = new Set<string>();
    for (let i = this.entries.length - 1; i >= 0; i--) {
      const e = this.entries[i]!;
      if (!e.system || inUse.has(e.name)) continue;
      if (kept < KEEP_SYSTEM && e.data.byteLength <= budget) {
        kept++;
        budget -= e.data.byteLength;
      } else drop.add(e.name);
    }
    if (drop.size === 0) return;
    this.entries = this.entries.filter((e) => !drop.has(e.name));
    for (const name of drop) previewFaces.remove(name);
    this.changed();
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private changed() {
    for (const l of this.listeners) l();
  }
}

/** The page's registry of loaded outline fonts. */
export const fontRegistry = new FontRegistry();
