// Choosing one file to import: in the desktop shell through the system's
// open dialog (filtered to the kind) and the opened-file read, in a plain
// browser through a file input.
//
//   const file = await chooseImportFile('svg');   // null when cancelled
import { pickNativeImport, readOpenedFile } from './bridge';
import { isShell } from './platform';

export type ImportFileKind = 'svg' | 'dxf' | 'picture';

const ACCEPT: Record<ImportFileKind, string> = {
  svg: '.svg,image/svg+xml',
  dxf: '.dxf,application/dxf',
  picture: '.png,.jpg,.jpeg,image/png,image/jpeg',
};

export async function chooseImportFile(kind: ImportFileKind): Promise<File | null> {
  if (!isShell()) return pickInBrowser(ACCEPT[kind]);
  const path = await pickNativeImport(kind);
  if (!path) return null;
  const bytes = await readOpenedFile(path);
  return new File([bytes as Uint8Array<ArrayBuffer>], path.slice(path.lastIndexOf('/') + 1));
}

function pickInBrowser(accept: string): Promise<File | null> {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = accept;
    input.style.display = 'none';
    const done = (file: File | null) => {
      input.remove();
      resolve(file);
    };
    input.addEventListener('change', () => done(input.files?.[0] ?? null), { once: true });
    input.addEventListener('cancel', () => done(null), { once: true });
    document.body.append(input);
    input.click();
  });
}
