// The fonts installed on the computer, for the text dialog: listed through
// the shell, loaded into the font registry one at a time, each load parsed
// first in a worker so that a font file that stalls the parser leaves the
// window alone. A font that failed, or whose load was running when the
// application died (the crash journal), is hidden until the user retries.
//
//   const candidates = await systemFonts.list();
//   const entry = await systemFonts.load(systemFonts.find(candidates, 'DejaVu Sans')!, inUse);
import { listSystemFontsNative, readSystemFontNative } from '../platform/bridge';
import { isShell, isTablet } from '../platform/platform';
import { addFailedFont, clearFailedFonts, isFailedFont } from '../platform/tabletFonts';
import { parseFontFile } from './fontFront';
import { fontRegistry, type LoadedFont } from './fontRegistry';
import { FontLoadError, fontSizeAllowed } from './fontErrors';
import { checkedInWorker } from './fontWorkerClient';
import { fontQueue } from './fontQueue';
import { fontLoadJournal, type FontLoadJournal } from './fontLoadJournal';

export interface SystemFontCandidate {
  readonly family: string;
  readonly fullName: string;
  readonly postscriptName: string;
  readonly style: string;
  readonly bytes: () => Promise<Uint8Array>;
}

const normalized = (s: string) => s.trim().toLowerCase();

/** The candidate named so: by full name, PostScript name, family and style, family with a regular style, then family. */
export function findCandidate(candidates: readonly SystemFontCandidate[], name: string): SystemFontCandidate | undefined {
  const wanted = normalized(name);
  const tests: ((c: SystemFontCandidate) => boolean)[] = [
    (c) => normalized(c.fullName) === wanted,
    (c) => normalized(c.postscriptName) === wanted,
    (c) => normalized(`${c.family} ${c.style}`) === wanted,
    (c) => (c.style === '' || normalized(c.style) === 'regular') && normalized(c.family) === wanted,
    (c) => normalized(c.family) === wanted,
  ];
  for (const test of tests) {
    const found = candidates.find(test);
    if (found) return found;
  }
  return undefined;
}

function desktopCandidates(entries: Awaited<ReturnType<typeof listSystemFontsNative>>): SystemFontCandidate[] {
  return entries.map((e) => ({
    family: e.family || e.name,
    fullName: e.name,
    postscriptName: e.name,
    style: '',
    bytes: () => readSystemFontNative(e.path),
  }));
}

const collator = new Intl.Collator('de');

export class SystemFonts {
  private cached: SystemFontCandidate[] | null = null;
  private listing: Promise<SystemFontCandidate[]> | null = null;
  private journalReplayed: Promise<void> | null = null;
  private readonly loads = new Map<string, Promise<LoadedFont>>();

  constructor(private readonly journal: FontLoadJournal = fontLoadJournal) {}

  canList(): boolean {
    return isShell() && !isTablet();
  }

  /** The installed fonts, the first of each full name, sorted, without failed ones; cached after the first success. */
  async list(force = false, retry = false): Promise<SystemFontCandidate[]> {
    // Once per run: a font whose load was running when the application ended is marked failed.
    this.journalReplayed ??= this.journal.take().then((entries) => entries.forEach(addFailedFont));
    await this.journalReplayed;
    if (retry) clearFailedFonts();
    if (this.cached && !force && !retry) return this.visible(this.cached);
    this.listing ??= (async () => {
      try {
        const all = this.canList() ? desktopCandidates(await listSystemFontsNative()) : [];
        const seen = new Set<string>();
        const unique = all.filter((c) => !seen.has(c.fullName) && seen.add(c.fullName));
        this.cached = unique.sort((a, b) => collator.compare(a.fullName, b.fullName));
        return this.visible(this.cached);
      } finally {
        this.listing = null;
      }
    })();
    return this.listing;
  }

  find(candidates: readonly SystemFontCandidate[], name: string): SystemFontCandidate | undefined {
    return findCandidate(candidates, name);
  }

  /**
   * The font parsed and registered as a system font. A failed font is refused
   * with "font-file-unavailable"; a registered one answers at once; loads of
   * one name share one run. A failure marks the font failed.
   */
  load(candidate: SystemFontCandidate, inUse: ReadonlySet<string>, userSelected = false): Promise<LoadedFont> {
    if (isFailedFont(candidate.postscriptName)) return Promise.reject(new FontLoadError('font-file-unavailable'));
    const known = fontRegistry.find(candidate.fullName);
    if (known?.system) return Promise.resolve(known);
    const running = this.loads.get(candidate.fullName);
    if (running) return running;
    const task = fontQueue
      .add(async () => {
        const record = { name: candidate.fullName, postScriptName: candidate.postscriptName };
        await this.journal.write(record);
        try {
          const bytes = await candidate.bytes();
          if (!fontSizeAllowed(bytes.byteLength)) throw new FontLoadError('font-size-limit');
          await checkedInWorker(bytes, candidate.fullName);
          const parsed = parseFontFile(bytes, candidate.fullName);
          const keep = new Set([...inUse, candidate.fullName]);
          fontRegistry.evictUnusedSystemFonts(keep);
          const entry = fontRegistry.register({ name: candidate.fullName, font: parsed.font, data: parsed.data, system: true, userSelected });
          fontRegistry.evictUnusedSystemFonts(keep);
          return entry;
        } catch (error) {
          addFailedFont(record);
          throw error;
        } finally {
          await this.journal.clear();
        }
      })
      .finally(() => this.loads.delete(candidate.fullName));
    this.loads.set(candidate.fullName, task);
    return task;
  }

  private visible(candidates: readonly SystemFontCandidate[]) {
    return candidates.filter((c) => !isFailedFont(c.postscriptName));
  }
}

export const systemFonts = new SystemFonts();
