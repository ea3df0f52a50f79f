// Every way a file comes into the editor ends here: paths (the system's
// open requests, the Open menu, the Files dialog) and dropped files. The
// extension decides whether a file becomes a project tab, a stitch-file
// tab, an image import or a vector import; a file already open switches to
// its tab; the tab limit holds; each failure ends in one toast.
//
//   const open = createOpenDispatcher(openDependencies());
//   await open.openPaths(['/home/me/Rose.kiv']);
import { decodeDocumentBytes } from '../../document/files/documentFiles';
import { fileStem, parseProject } from '../../document/files/projectDocument';
import { shownDesignName, type Project } from '../../document/model';
import { errorMessage } from '../../engine/calculationText';
import { DROP_EXTENSIONS } from '../../editor/tools/fileDrop';
import { MAX_TABS } from '../../stores/project/projectState';

/** What the dispatcher needs of the editor; the page passes the real stores, tests their own. */
export interface OpenDependencies {
  readFile(path: string): Promise<Uint8Array>;
  notify(kind: 'ok' | 'err', text: string): void;
  translate(key: string, vars?: Record<string, unknown>): string;
  tabLimitReached(): boolean;
  tabIdForPath(path: string): string | null;
  switchTab(tabId: string): void;
  openProject(project: Project, path: string | null): void;
  addRecent(project: Project): Promise<void> | void;
  /** A machine file or stitch document; throws with the reader's message. */
  openStitchFile(name: string, bytes: Uint8Array, companion: Uint8Array | null, path: string | null): Promise<void>;
  importImage(file: File): void;
  importVector(kind: 'svg' | 'dxf', name: string, text: string): Promise<void> | void;
  /** Marks the editor as loading; answers the action that clears the mark. */
  markLoading(): () => void;
}

const IMAGE_EXTENSIONS = new Set(['png', 'jpg', 'jpeg']);
const VECTOR_EXTENSIONS = new Set(['svg', 'dxf']);
/** An INF companion must be at least this long to hold a colour list. */
const MIN_COMPANION_BYTES = 16;

export const baseName = (path: string) => path.split(/[/\\]/).pop() ?? path;
export const extensionOf = (name: string) => {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
};
const isProjectFile = (name: string) => /\.(kiv|loomquill)$/i.test(name);
const stemOf = (name: string) => name.replace(/\.[^.]*$/, '');

export function createOpenDispatcher(deps: OpenDependencies) {
  const limitRefused = () => {
    if (!deps.tabLimitReached()) return false;
    deps.notify('err', deps.translate('tabs.limitReached', { n: MAX_TABS }));
    return true;
  };

  /** The INF beside an EXP or DST path ("inf", then "INF"), when it holds enough bytes. */
  async function siblingInf(path: string, extension: string): Promise<Uint8Array | null> {
    if (extension !== 'exp' && extension !== 'dst') return null;
    const stem = path.slice(0, path.length - extension.length);
    for (const ext of ['inf', 'INF']) {
      const bytes = await deps.readFile(stem + ext).catch(() => null);
      if (bytes && bytes.length >= MIN_COMPANION_BYTES) return bytes;
    }
    return null;
  }

  /** Opens one file's bytes as a project or a stitch file; answers whether it opened. */
  async function openPickedFile(name: string, bytes: Uint8Array, companion: Uint8Array | null, path: string | null = null): Promise<boolean> {
    if (limitRefused()) return false;
    const done = deps.markLoading();
    try {
      if (isProjectFile(name)) {
        try {
          const project = parseProject(await decodeDocumentBytes(bytes), fileStem(name));
          deps.openProject(project, path);
          await deps.addRecent(project);
          deps.notify('ok', deps.translate('project.opened', { name: shownDesignName(project.designName, deps.translate) }));
          return true;
        } catch (error) {
          deps.notify('err', deps.translate('project.errOpen', { msg: errorMessage(error) }));
          return false;
        }
      }
      try {
        await deps.openStitchFile(name, bytes, companion, path);
        return true;
      } catch (error) {
        deps.notify('err', deps.translate('viewer.errOpen', { msg: errorMessage(error) }));
        return false;
      }
    } finally {
      done();
    }
  }

  async function openPath(path: string): Promise<void> {
    const name = baseName(path);
    const extension = extensionOf(name);
    const open = deps.tabIdForPath(path);
    if (open) {
      deps.switchTab(open);
      deps.notify('ok', deps.translate('project.alreadyOpen', { name }));
      return;
    }
    const done = deps.markLoading();
    try {
      const bytes = await deps.readFile(path);
      if (IMAGE_EXTENSIONS.has(extension)) return deps.importImage(new File([bytes as Uint8Array<ArrayBuffer>], name));
      if (VECTOR_EXTENSIONS.has(extension)) return void (await deps.importVector(extension as 'svg' | 'dxf', name, new TextDecoder().decode(bytes)));
      await openPickedFile(name, bytes, await siblingInf(path, extension), path);
    } catch (error) {
      deps.notify('err', deps.translate('project.errOpen', { msg: errorMessage(error) }));
    } finally {
      done();
    }
  }

  let chain: Promise<void> = Promise.resolve();

  return {
    openPickedFile,
    /** Opens the paths one after the other; a batch waits for the one before it. */
    openPaths(paths: readonly string[]): Promise<void> {
      chain = chain.then(async () => {
        for (const path of paths) await openPath(path);
      });
      return chain;
    },
    async openDroppedFiles(files: readonly File[]): Promise<void> {
      for (const file of files) {
        const extension = extensionOf(file.name);
        if (!DROP_EXTENSIONS.includes(extension)) {
          deps.notify('err', deps.translate('drop.unsupported', { name: file.name }));
          continue;
        }
        if (extension === 'inf') continue;
        try {
          if (IMAGE_EXTENSIONS.has(extension)) deps.importImage(file);
          else if (VECTOR_EXTENSIONS.has(extension)) await deps.importVector(extension as 'svg' | 'dxf', file.name, await file.text());
          else {
            const stem = stemOf(file.name).toLowerCase();
            const inf = files.find((f) => extensionOf(f.name) === 'inf' && stemOf(f.name).toLowerCase() === stem);
            const companion = inf ? new Uint8Array(await inf.arrayBuffer()) : null;
            await openPickedFile(file.name, new Uint8Array(await file.arrayBuffer()), companion);
          }
        } catch (error) {
          deps.notify('err', deps.translate('project.errOpen', { msg: errorMessage(error) }));
        }
      }
    },
  };
}

export type OpenDispatcher = ReturnType<typeof createOpenDispatcher>;
