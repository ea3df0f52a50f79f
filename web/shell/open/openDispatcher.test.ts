// The open dispatcher over a fake file system and stores, and the recent list.
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { serializeProject } from '../../document/files/projectDocument';
import { projectWith, useTestEngine } from '../../document/testing/fixtures';
import type { Project } from '../../document/model';
import { createOpenDispatcher, type OpenDependencies } from './openDispatcher';
import { createRecentProjects, withRecent, RECENT_LIMIT } from './recentProjects';

function setup(files: Record<string, Uint8Array>, fields: Partial<OpenDependencies> = {}) {
  const toasts: [string, string][] = [];
  const opened: { project: Project; path: string | null }[] = [];
  const stitchFiles: { name: string; companion: Uint8Array | null }[] = [];
  const deps: OpenDependencies = {
    readFile: async (path) => {
      const bytes = files[path];
      if (!bytes) throw new Error(`no file ${path}`);
      return bytes;
    },
    notify: (kind, text) => void toasts.push([kind, text]),
    translate: (key, vars) => (vars ? `${key} ${JSON.stringify(vars)}` : key),
    tabLimitReached: () => false,
    tabIdForPath: () => null,
    switchTab: vi.fn(),
    openProject: (project, path) => void opened.push({ project, path }),
    addRecent: vi.fn(),
    openStitchFile: async (name, _bytes, companion) => void stitchFiles.push({ name, companion }),
    importImage: vi.fn(),
    importVector: vi.fn(),
    markLoading: () => () => undefined,
    ...fields,
  };
  return { open: createOpenDispatcher(deps), toasts, opened, stitchFiles, deps };
}

beforeAll(useTestEngine);

const text = (s: string) => new TextEncoder().encode(s);
const rose = text(serializeProject(projectWith([], { designName: 'Rose' })));
const inf = new Uint8Array(16).fill(7);

describe('openPaths', () => {
  it('opens a project with its path and a machine file with the INF beside it', async () => {
    const { open, opened, stitchFiles, toasts } = setup({ '/d/Rose.kiv': rose, '/d/a.EXP': text('exp'), '/d/a.INF': inf });
    await open.openPaths(['/d/Rose.kiv', '/d/a.EXP']);
    expect(opened.map((o) => [o.project.designName, o.path])).toEqual([['Rose', '/d/Rose.kiv']]);
    expect(stitchFiles).toEqual([{ name: 'a.EXP', companion: inf }]);
    expect(toasts[0]).toEqual(['ok', 'project.opened {"name":"Rose"}']);
  });

  it('names a design that kept the default name in the interface language when it opens', async () => {
    const unnamed = text(serializeProject(projectWith([], { designName: 'Neues Design' })));
    // A file's stem names an unnamed design, unless the stem is the default name itself.
    const { open, opened, toasts } = setup({ '/d/Neues Design.kiv': unnamed });
    await open.openPaths(['/d/Neues Design.kiv']);
    expect(opened[0]!.project.designName).toBe('Neues Design');
    expect(toasts).toEqual([['ok', 'project.opened {"name":"app.newDesignName"}']]);
  });

  it('reads the INF in lower case, then in upper case, for EXP and DST', async () => {
    const { open, stitchFiles } = setup({ '/d/a.exp': text('exp'), '/d/a.INF': inf, '/d/b.dst': text('dst'), '/d/b.inf': new Uint8Array(3) });
    await open.openPaths(['/d/a.exp', '/d/b.dst']);
    expect(stitchFiles.map((f) => f.companion?.length ?? null)).toEqual([16, null]);
  });

  it('switches to a tab already showing the path', async () => {
    const { open, deps, opened, toasts } = setup({}, { tabIdForPath: (p) => (p === '/d/Rose.kiv' ? 'tab-2' : null) });
    await open.openPaths(['/d/Rose.kiv']);
    expect(deps.switchTab).toHaveBeenCalledWith('tab-2');
    expect(opened).toEqual([]);
    expect(toasts).toEqual([['ok', 'project.alreadyOpen {"name":"Rose.kiv"}']]);
  });

  it('refuses an eleventh tab', async () => {
    const { open, opened, toasts } = setup({ '/d/Rose.kiv': rose }, { tabLimitReached: () => true });
    await open.openPaths(['/d/Rose.kiv']);
    expect(opened).toEqual([]);
    expect(toasts).toEqual([['err', 'tabs.limitReached {"n":10}']]);
  });

  it('reports each failure once and goes on with the next path', async () => {
    const { open, opened, toasts } = setup({ '/d/bad.kiv': text('{'), '/d/Rose.kiv': rose });
    await open.openPaths(['/d/missing.kiv', '/d/bad.kiv', '/d/Rose.kiv']);
    expect(toasts.map(([, t]) => t.split(' ')[0])).toEqual(['project.errOpen', 'project.errOpen', 'project.opened']);
    expect(opened).toHaveLength(1);
  });
});

describe('openDroppedFiles', () => {
  const file = (name: string, bytes: Uint8Array) => new File([bytes as Uint8Array<ArrayBuffer>], name);
  it('opens an EXP with the upper-case INF of the same stem, skips the INF alone and names unknown files', async () => {
    const { open, stitchFiles, toasts } = setup({});
    await open.openDroppedFiles([file('Rose.exp', text('exp')), file('ROSE.INF', inf), file('notes.txt', text('x')), file('lone.inf', inf)]);
    expect(stitchFiles.map((f) => [f.name, f.companion?.length])).toEqual([['Rose.exp', 16]]);
    expect(toasts).toEqual([['err', 'drop.unsupported {"name":"notes.txt"}']]);
  });
});

describe('recent projects', () => {
  const entry = (name: string, ts: number) => ({ name, content: '{}', ts });
  it('keeps eight, newest first, one per name', () => {
    let list = Array.from({ length: RECENT_LIMIT }, (_, i) => entry(`P${i}`, i));
    list = withRecent(list, entry('P3', 100));
    expect(list.map((e) => e.name)).toEqual(['P3', 'P0', 'P1', 'P2', 'P4', 'P5', 'P6', 'P7']);
    list = withRecent(list, entry('New', 101));
    expect(list).toHaveLength(8);
    expect(list.at(-1)!.name).toBe('P6');
  });

  it('stores through the slot and reads a stored value that is not a list as empty', async () => {
    const slots = new Map<string, string>([['loomquill:recent', '{"not":"a list"}']]);
    const recent = createRecentProjects(
      () => ({ read: async (s) => slots.get(s) ?? null, write: async (s, t) => void slots.set(s, t) }),
      () => 42,
    );
    expect(await recent.read()).toEqual([]);
    await recent.add(projectWith([], { designName: 'Rose' }));
    expect(JSON.parse(slots.get('loomquill:recent')!).map((e: { name: string; ts: number }) => [e.name, e.ts])).toEqual([['Rose', 42]]);
  });
});
