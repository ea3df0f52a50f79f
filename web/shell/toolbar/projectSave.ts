// Saving a project tab: a design with embroidery-font stitches first asks the
// font-licence notice; the document text and its preview picture go
// through the sealed save pipeline; the written file's name becomes the
// design name, the tab remembers the path, and the project joins the
// recent list. Every failure ends in one toast; a cancelled dialog ends
// silently.
//
//   await saveProject(projectSaveDependencies(), { saveAs: false });
import { saveProtectedDocument } from '../../document/files/documentFiles';
import { serializeProject } from '../../document/files/projectDocument';
import type { Project } from '../../document/model';
import { projectPreview } from '../../document/previews';
import { errorMessage } from '../../engine/calculationText';
import { DOCUMENT_REFERENCE_PREFIX } from '../../platform/documentReference';
import { baseName } from '../open/openDispatcher';
import { safeFileName } from '../../platform/fileNames';

export interface SaveDependencies {
  current(): { project: Project; tabId: string; filePath: string | null };
  save: typeof saveProtectedDocument;
  preview(project: Project): string | null;
  completeSave(tabId: string, saved: Project, final: Project, path: string): void;
  addRecent(project: Project): Promise<void> | void;
  notify(kind: 'ok' | 'err', text: string): void;
  translate(key: string, vars?: Record<string, unknown>): string;
  /** The font-licence notice: true to go on. */
  fontLicense(context: 'project'): Promise<boolean>;
  /** Whether a stitch-file tab is in front (a save started on a project tab then stops). */
  stitchTabActive(): boolean;
}

/** Whether the project holds lettering set in an embroidery font. */
export const holdsStitchFontLettering = (project: Project) =>
  project.objects.some((o) => o.stitchSource !== undefined) || Object.values(project.generators ?? {}).some((g) => g.kind === 'stitch-text');

export const defaultPreview = (project: Project) => projectPreview(project.objects, project.palette);

/** The design name a saved file gives: its base name without the extension, trimmed. */
export const designNameOfPath = (path: string) =>
  baseName(path)
    .replace(/\.[^.]*$/, '')
    .trim();

export async function saveProject(deps: SaveDependencies, options: { saveAs: boolean; name?: string }): Promise<string | null> {
  try {
    const { project: started, tabId, filePath } = deps.current();
    const project = options.name ? { ...started, designName: options.name } : started;
    const suggested = `${safeFileName(project.designName)}.kiv`;
    if (holdsStitchFontLettering(project)) {
      const proceed = await deps.fontLicense('project');
      const now = deps.current();
      if (!proceed || deps.stitchTabActive() || now.tabId !== tabId || now.project !== started) return null;
    }
    const path = await deps.save('project', serializeProject(project), deps.preview(project), suggested, filePath, `project:${tabId}`, options.saveAs);
    if (path === null) return null;
    const stem = designNameOfPath(path);
    const renamed = stem !== '' && stem !== project.designName && !path.startsWith(DOCUMENT_REFERENCE_PREFIX);
    const kept = renamed ? { ...project, designName: stem } : project;
    deps.completeSave(tabId, started, kept, path);
    await deps.addRecent(kept);
    // The toast names the file written, which the dialog may have renamed.
    deps.notify('ok', deps.translate('project.saved', { file: baseName(path) }));
    return path;
  } catch (error) {
    deps.notify('err', deps.translate('export.error', { msg: errorMessage(error) }));
    return null;
  }
}
