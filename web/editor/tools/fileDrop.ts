// Files dropped on the stage go to the file opener the application frame
// registers. The stage accepts the design, stitch-file and picture types;
// "inf" files travel with their stitch files and are skipped; other files
// are named in "drop.unsupported".
export const DROP_EXTENSIONS = ['kiv', 'tessal', 'png', 'jpg', 'jpeg', 'svg', 'dxf', 'exp', 'dst', 'pes', 'jef', 'vp3', 'xxx', 'inf'];

type Opener = (files: readonly File[]) => void;
let opener: Opener | null = null;

/** The frame's opener; null unregisters it. */
export function registerFileOpener(open: Opener | null): void {
  opener = open;
}

const extensionOf = (name: string) => (name.includes('.') ? name.slice(name.lastIndexOf('.') + 1).toLowerCase() : '');

/** The files to open and the names of those that cannot be (companion "inf" files are neither). */
export function sortDrop<F extends { readonly name: string }>(files: readonly F[]): { open: F[]; unsupported: string[] } {
  const open: F[] = [];
  const unsupported: string[] = [];
  for (const f of files) {
    const ext = extensionOf(f.name);
    if (ext === 'inf') continue;
    if (DROP_EXTENSIONS.includes(ext)) open.push(f);
    else unsupported.push(f.name);
  }
  return { open, unsupported };
}

/** Hands the supported files to the opener; answers the names it refused. */
export function dropFiles(files: readonly File[]): string[] {
  const { open, unsupported } = sortDrop(files);
  // The INF companions travel along, so the opener can pair each with its EXP or DST.
  if (open.length && opener) opener(files.filter((f) => open.includes(f) || extensionOf(f.name) === 'inf'));
  return unsupported;
}
