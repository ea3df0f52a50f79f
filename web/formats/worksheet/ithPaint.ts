// The PDFs of an in-the-hoop package: its instruction pages, its cutting
// templates at full scale, and the full worksheet (each frame's worksheet
// followed by the instructions). A package of more than 512 pages fails
// with "ith.error.package" before anything is written.
//
//   const bytes = await paintFullIthWorksheetPdf(pkg, stems, dateStr);
//   const cuts = await paintIthPdf(pkg, stems, true);
import { flattenPath } from '../../engine/geometry';
import { writePdf, type PdfPage } from './pdf';
import { IthPackageError, layoutIthInstructions, MAX_PDF_PAGES } from './ithInstructionLayout';
import { ithFileLabel, type IthWorksheetPackage } from './ithSteps';
import { projectWorksheetData } from './worksheetData';
import { pageTexts, paintPages, paintWorksheetPages } from './worksheetPaint';
import { worksheetPictureSvg } from './worksheetPicture';

const tooLarge = () => new IthPackageError();

export function paintIthInstructionPages(
  pkg: IthWorksheetPackage,
  stems: readonly string[],
  cutting: boolean,
  full = true,
  limit = MAX_PDF_PAGES,
): Promise<PdfPage[]> {
  const texts = pageTexts();
  return paintPages(
    (measure) => layoutIthInstructions({ pkg, stems, cutting, full }, { ...texts, measure, flatten: (path) => flattenPath(path) }),
    limit,
    tooLarge,
  );
}

export async function paintIthPdf(pkg: IthWorksheetPackage, stems: readonly string[], cutting: boolean): Promise<Uint8Array> {
  return writePdf(await paintIthInstructionPages(pkg, stems, cutting));
}

export async function paintFullIthWorksheetPdf(pkg: IthWorksheetPackage, stems: readonly string[], dateStr: string): Promise<Uint8Array> {
  const texts = pageTexts();
  const pages: PdfPage[] = [];
  for (const [k, frame] of pkg.frames.entries()) {
    // Let the page draw between frames.
    await new Promise((resolve) => setTimeout(resolve, 0));
    const data = projectWorksheetData(frame.project, frame.plan);
    const previewSvg = worksheetPictureSvg({ objects: frame.project.objects, palette: frame.project.palette, patches: [], plan: frame.plan }) ?? '';
    const fileLabel = ithFileLabel(frame, k, stems, texts.translate);
    pages.push(...(await paintWorksheetPages({ data, dateStr, previewSvg, fileLabel }, texts, MAX_PDF_PAGES - pages.length, tooLarge)));
  }
  pages.push(...(await paintIthInstructionPages(pkg, stems, false, false, MAX_PDF_PAGES - pages.length)));
  return writePdf(pages);
}
