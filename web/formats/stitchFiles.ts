// Stitch files in and out of the stitch-file editor's tabs: opening a
// machine file (DST, EXP, PES, JEF, TAP) or a stitch document into a new
// tab, saving a tab as a sealed stitch document, and exporting it as
// machine files.
//
//   const files = createStitchFileActions(stitchFileDependencies());
//   await files.openStitchFile({ name: 'rose.dst', bytes }, infBytes);
//   await files.saveStitchFileTab(stitchPreview);
//   await files.exportStitchFileTab('exp', renderBmp);
import type { NamedFile, Sidecar } from '../platform/bytes';
import type { StitchFileStore } from '../stores/stitchFile/stitchFileStore';
import type { StitchPlan } from '../engine/plan';
import type { MachineFiles, ReadableFormat, WritableFormat } from './machineFiles';
import type { DocumentKind } from '../document/files/documentFiles';
import { blocksToPlan, type StitchBlock } from '../document/stitchFiles/stitchBlocks';
import { isStitchDocumentFileName, parseStitchDocument, serializeStitchDocument, type StitchDocument } from '../document/stitchFiles/stitchDocument';

/** Every format a tab exports to, in the order of an all-formats export. */
export const ALL_EXPORT_FORMATS: readonly WritableFormat[] = ['exp', 'dst', 'pes', 'jef', 'vp3', 'xxx', 'tap'];
const READABLE: readonly string[] = ['exp', 'dst', 'pes', 'jef', 'tap'];
/** The stem of a file with no usable name. */
const UNNAMED_STEM = 'stickdatei';

export interface StitchFileDependencies {
  readonly store: Pick<StitchFileStore, 'get' | 'active' | 'openPlan' | 'openDoc' | 'completeSave'>;
  files(): MachineFiles;
  /** The JSON text of document bytes; a sealed container is opened by the native side. */
  decodeDocument(bytes: Uint8Array): Promise<string>;
  /** The save pipeline: answers the saved path, or null when the user cancelled. */
  saveDocument(
    kind: DocumentKind,
    json: string,
    preview: string | null,
    name: string,
    knownPath: string | null,
    serialKey: string,
    saveAs: boolean,
  ): Promise<string | null>;
  /** The JEF stop notice: false abandons the export. */
  jefNotice(format: string, plan: StitchPlan): Promise<boolean>;
  exportFiles(files: readonly NamedFile[], folder: boolean): Promise<{ count: number } | null>;
  /** Tells the user a tab went out in every format: its name and its needle stitches. */
  allExported(name: string, stitches: number): void;
}

/** The picture of a document's blocks: the 256-pixel preview as a PNG data URL, or none. */
export type RenderPreview = (blocks: readonly StitchBlock[]) => string | null;
/** The BMP companion of an EXP file, or none. */
export type RenderBmp = (blocks: readonly StitchBlock[]) => Uint8Array | null;

/** The name without its last extension, or "stickdatei" when that leaves nothing. */
export function fileBaseName(name: string): string {
  const dot = name.lastIndexOf('.');
  const stem = dot < 0 ? name : name.slice(0, dot);
  return stem === '' ? UNNAMED_STEM : stem;
}

/** The last path segment of a path with either separator. */
const lastSegment = (path: string) => path.split(/[/\\]/).pop() ?? path;

export function createStitchFileActions(deps: StitchFileDependencies) {
  const liveWorkRuns = () => deps.store.get().liveWorkBusy;

  /** The active tab's plan for writing, with what the writers need; null when nothing would be sewn. */
  function exportablePlan() {
    const tab = deps.store.active();
    if (!tab || liveWorkRuns()) return null;
    const plan = blocksToPlan(tab.doc.blocks) as unknown as StitchPlan;
    if (!plan.stitches.some((s) => s.cmd === 'stitch')) return null;
    return { tab, plan, base: fileBaseName(tab.doc.name) };
  }

  function machineFile(format: WritableFormat, plan: StitchPlan, base: string, blocks: readonly StitchBlock[], renderBmp?: RenderBmp): NamedFile {
    const files = deps.files();
    const labelled = format === 'dst' || format === 'pes';
    const data = files.write(format, plan, labelled ? base : undefined);
    const sidecars: Sidecar[] = [];
    if (format === 'exp') {
      sidecars.push({ ext: 'inf', data: files.writeInf(plan) });
      const bmp = renderBmp?.(blocks);
      if (bmp) sidecars.push({ ext: 'bmp', data: bmp });
    }
    return { name: `${base}.${format}`, data, sidecars };
  }

  /** Writes the active tab in one format, or in all of them into a folder; none when nothing was written. */
  async function exportFormats(formats: readonly WritableFormat[], notice: string, renderBmp?: RenderBmp) {
    const ready = exportablePlan();
    if (!ready) return null;
    const { tab, plan, base } = ready;
    if (!(await deps.jefNotice(notice, plan))) return null;
    // The user may have switched documents while the notice was open.
    if (deps.store.active()?.doc !== tab.doc) return null;
    const files = formats.map((f) => machineFile(f, plan, base, tab.doc.blocks, renderBmp));
    const written = await deps.exportFiles(files, formats.length > 1);
    if (written && notice === 'all') deps.allExported(tab.doc.name, plan.stitches.filter((s) => s.cmd === 'stitch').length);
    return written;
  }

  return {
    /**
     * Opens a machine file or stitch document in a new tab. Throws
     * "Unsupported stitch file: <name>", or the reader's own error; no tab
     * opens then.
     */
    async openStitchFile(file: { name: string; bytes: Uint8Array }, companion?: Uint8Array | null, filePath?: string): Promise<string> {
      if (isStitchDocumentFileName(file.name)) {
        const doc = parseStitchDocument(await deps.decodeDocument(file.bytes));
        return deps.store.openDoc(doc, undefined, filePath);
      }
      const dot = file.name.lastIndexOf('.');
      const format = dot < 0 ? '' : file.name.slice(dot + 1).toLowerCase();
      if (!READABLE.includes(format)) throw new Error(`Unsupported stitch file: ${file.name}`);
      const plan = deps.files().readMachineFile(file.name, file.bytes, companion ?? null);
      return deps.store.openPlan(file.name, format as ReadableFormat, plan, filePath);
    },

    /** Saves the active tab as a stitch document; answers whether it was written. */
    async saveStitchFileTab(renderPreview: RenderPreview, saveAs = false, newName?: string): Promise<boolean> {
      const tab = deps.store.active();
      if (!tab || liveWorkRuns()) return false;
      const atStart = tab.doc;
      const doc: StitchDocument = newName ? { ...atStart, name: newName } : atStart;
      const path = await deps.saveDocument(
        'stitch',
        serializeStitchDocument(doc),
        renderPreview(doc.blocks),
        `${fileBaseName(doc.name)}.tessal`,
        tab.filePath ?? null,
        `stitch:${tab.id}`,
        saveAs,
      );
      if (path === null) return false;
      // A tablet's document reference keeps the document's own name.
      const name = path.includes('://') ? doc.name : fileBaseName(lastSegment(path));
      deps.store.completeSave(tab.id, atStart, name === doc.name ? doc : { ...doc, name }, path);
      return true;
    },

    exportStitchFileTab: (format: WritableFormat, renderBmp?: RenderBmp) => exportFormats([format], format, renderBmp),
    exportStitchFileAllFormats: (renderBmp?: RenderBmp) => exportFormats(ALL_EXPORT_FORMATS, 'all', renderBmp),
  };
}

export type StitchFileActions = ReturnType<typeof createStitchFileActions>;
