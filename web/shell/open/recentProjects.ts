// The recently opened and saved projects the File menu offers: newest
// first, one entry per design name, at most eight, kept in a recovery slot
// so the list survives a restart.
//
//   await recent.add(project);
//   const entries = await recent.read();
import type { Project } from '../../document/model';
import { serializeProject } from '../../document/files/projectDocument';
import { recoveryStorage, type SlotStorage } from '../../stores/recovery/slotStorage';

export const RECENT_SLOT = 'loomquill:recent';
export const RECENT_LIMIT = 8;

export interface RecentEntry {
  readonly name: string;
  readonly content: string;
  readonly ts: number;
}

function parseEntries(text: string | null): RecentEntry[] {
  if (!text) return [];
  try {
    const value: unknown = JSON.parse(text);
    if (!Array.isArray(value)) return [];
    return value.filter(
      (e): e is RecentEntry => typeof e === 'object' && e !== null && typeof e.name === 'string' && typeof e.content === 'string' && typeof e.ts === 'number',
    );
  } catch {
    return [];
  }
}

/** The list with `entry` first, older entries of the same name removed, at most eight kept. */
export const withRecent = (list: readonly RecentEntry[], entry: RecentEntry): RecentEntry[] =>
  [entry, ...list.filter((e) => e.name !== entry.name)].slice(0, RECENT_LIMIT);

/** The project's document text, retried without the background image; null when neither can be written. */
function documentText(project: Project): string | null {
  for (const candidate of [project, { ...project, image: null }]) {
    try {
      return serializeProject(candidate);
    } catch {
      // Try again without the picture, which is the usual culprit.
    }
  }
  return null;
}

export function createRecentProjects(storage: () => SlotStorage = recoveryStorage, now: () => number = Date.now) {
  let cache: RecentEntry[] | null = null;
  const read = async () =>
    (cache ??= parseEntries(
      await storage()
        .read(RECENT_SLOT)
        .catch(() => null),
    ));
  const store = async (list: RecentEntry[]) => {
    cache = list;
    await storage()
      .write(RECENT_SLOT, JSON.stringify(list))
      .catch(() => undefined);
  };
  return {
    read,
    /** The entries as last read, for menus that are built synchronously. */
    cached: () => cache ?? [],
    async add(project: Project) {
      const content = documentText(project);
      if (content === null) return;
      await store(withRecent(await read(), { name: project.designName || 'Design', content, ts: now() }));
    },
    clear: () => store([]),
  };
}

export const recentProjects = createRecentProjects();
