// A hook for the end-to-end tests: the page offers `tessalineFrame`, which
// opens a dialog of the frame by its kind (the Files dialog, for one, has
// no menu entry on the desktop), times the design preview and times the
// hand-over of machine files to the native export in either byte form.
// Start-up loads this module only when WebDriver controls the page.
//
//   tessalineFrame.openDialog('files');
//   tessalineFrame.openDialog('image', { file, target: 'project' });   // a dialog that needs more than its kind
//   tessalineFrame.previewMs(project, 5);   // the median time of the 256-pixel preview
//   tessalineFrame.handOverMs([{ name: 'a.dst', size: 300000, sidecars: [] }], 'envelope');
import type { Project } from '../../document/model';
import { projectPreview } from '../../document/previews';
import { commandFiles, type NamedFile } from '../../platform/bytes';
import { envelopeRequest, invoke } from '../../platform/ipc';
import { openDialog, type DialogKind } from '../../editor/dialogRequests';

/** The median time of `runs` 256-pixel previews of the project, and whether one was drawn. */
function previewMs(project: Project, runs: number) {
  const times: number[] = [];
  let drawn = false;
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    drawn = projectPreview(project.objects, project.palette) !== null;
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return { median: times[Math.floor(times.length / 2)], drawn };
}

interface FileShape {
  readonly name: string;
  readonly size: number;
  readonly sidecars: readonly { readonly ext: string; readonly size: number }[];
}

const filled = (size: number) => Uint8Array.from({ length: size }, (_, i) => (i * 7919) & 255);

/**
 * The time of one `desktop_machine_export` call (folder dialog included) for
 * files of the given sizes, their bytes sent as number arrays in JSON or in
 * the binary envelope; answers the milliseconds and the count written.
 */
async function handOverMs(shapes: readonly FileShape[], form: 'numbers' | 'envelope') {
  const files: NamedFile[] = shapes.map((f) => ({
    name: f.name,
    data: filled(f.size),
    sidecars: f.sidecars.map((s) => ({ ext: s.ext, data: filled(s.size) })),
  }));
  const start = performance.now();
  const count = await invoke<number | null>(
    'desktop_machine_export',
    form === 'numbers' ? { folder: true, files: commandFiles(files) } : envelopeRequest({ folder: true, files }),
  );
  return { ms: performance.now() - start, count };
}

export function installFrameAutomation(): void {
  Object.assign(globalThis, {
    tessalineFrame: {
      openDialog: (kind: DialogKind, fields: object = {}) => openDialog({ ...fields, kind } as Parameters<typeof openDialog>[0]),
      previewMs,
      handOverMs,
    },
  });
}
