// What the worksheet dialogs do with a finished sheet: paint it into a PDF
// and print it or save it, one export at a time. A failure comes back as the
// text the dialog shows above the sheet; nothing is written then.
//
//   const failure = await saveWorksheet(input, 'Rose – Worksheet.pdf');   // null when saved or cancelled
import { errorMessage } from '../../engine/calculationText';
import { printFileNative } from '../../platform/bridge';
import { runExport, saveBlobFile, setExportPhase } from '../../stores/exportProgress';
import { translate } from '../../platform/i18n';
import { isShell } from '../../platform/platform';
import type { WorksheetPageInput } from '../../formats/worksheet/worksheetLayout';
import { paintWorksheetPdf } from '../../formats/worksheet/worksheetPaint';

export type PdfSource = () => Promise<Uint8Array>;

/** How a failure reads above the sheet. */
export type FailureText = (error: unknown) => string;

const exportFailure: FailureText = (error) => translate('export.error', { msg: errorMessage(error) });

async function guarded(write: (pdf: PdfSource) => Promise<unknown>, pdf: PdfSource, failureText: FailureText): Promise<string | null> {
  let failure: string | null = null;
  await runExport(async () => {
    try {
      await setExportPhase('writing');
      await write(pdf);
    } catch (error) {
      failure = failureText(error);
    }
  });
  return failure;
}

export const worksheetPdf =
  (input: WorksheetPageInput): PdfSource =>
  () =>
    paintWorksheetPdf(input);

/** The PDF, refused when the work changed while it was painted. */
export const unlessChanged =
  (paint: PdfSource, unchanged: () => boolean): PdfSource =>
  async () => {
    const bytes = await paint();
    if (!unchanged()) throw new Error('redwork.exportChanged');
    return bytes;
  };

/** An in-the-hoop failure in its own words; anything else as the package error. */
export const ithFailureText: FailureText = (error) => {
  const key = error instanceof Error ? error.message : '';
  return translate(/^(ith\.error\.|redwork\.exportChanged$)/.test(key) ? key : 'ith.error.package');
};

/** Saves the PDF through the save dialog (a download in a plain browser). */
export const saveWorksheet = (pdf: PdfSource, name: string, failureText = exportFailure) =>
  guarded(async (make) => saveBlobFile(name, await make(), 'application/pdf'), pdf, failureText);

/** The desktop hands the PDF to the system's print command; a plain browser prints the page's print copy. */
export const printWorksheet = (pdf: PdfSource, name: string) =>
  guarded(
    async (make) => {
      if (isShell()) await printFileNative(name, await make());
      else window.print();
    },
    pdf,
    exportFailure,
  );
