// Paints the worksheet's laid-out pages on the page's canvas and encodes
// each as a JPEG, one page at a time, so that a long worksheet holds one
// canvas and its finished pictures, never all canvases at once.
//
//   const bytes = await paintWorksheetPdf({ data, dateStr, previewSvg });
import { currentLocale, translate } from '../../platform/i18n';
import { writePdf, type PdfPage } from './pdf';
import {
  layoutWorksheet,
  PAGE_HEIGHT_MM,
  PAGE_WIDTH_MM,
  type MeasureText,
  type PageStep,
  type WorksheetPageInput,
  type WorksheetTexts,
} from './worksheetLayout';
import { worksheetFormat } from './worksheetFormat';

const PX_PER_MM = 200 / 25.4;
const FONT_STACK = "-apple-system, 'Helvetica Neue', 'Segoe UI', Arial, sans-serif";
const JPEG_QUALITY = 0.92;
const POINTS_PER_MM = 72 / 25.4;

const px = (mm: number) => mm * PX_PER_MM;
const font = (sizeMm: number, bold: boolean, family = FONT_STACK, weight?: number) => `${weight ?? (bold ? 'bold' : 'normal')} ${px(sizeMm)}px ${family}`;

export function pageTexts(): WorksheetTexts {
  return { translate, format: worksheetFormat(currentLocale()) };
}

function canvasMeasure(ctx: CanvasRenderingContext2D): MeasureText {
  return (text, sizeMm, bold) => {
    ctx.font = font(sizeMm, bold);
    return ctx.measureText(text).width / PX_PER_MM;
  };
}

/** The picture's markup sized to the box, so that it renders at the box's pixels with its aspect kept. */
async function pictureOf(svg: string, width: number, height: number): Promise<HTMLImageElement> {
  const sized = svg.replace(/^<svg\b/, `<svg width="${Math.round(width)}" height="${Math.round(height)}"`);
  const url = URL.createObjectURL(new Blob([sized], { type: 'image/svg+xml' }));
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    return image;
  } finally {
    URL.revokeObjectURL(url);
  }
}

async function drawStep(ctx: CanvasRenderingContext2D, step: PageStep): Promise<void> {
  switch (step.kind) {
    case 'text':
      ctx.font = font(step.size, step.bold, step.font, step.weight);
      ctx.fillStyle = step.color;
      ctx.textAlign = step.align;
      ctx.textBaseline = 'alphabetic';
      ctx.fillText(step.text, px(step.x), px(step.y));
      return;
    case 'line':
      ctx.strokeStyle = step.color;
      ctx.lineWidth = px(step.width);
      ctx.setLineDash((step.dash ?? []).map(px));
      ctx.beginPath();
      ctx.moveTo(px(step.x1), px(step.y1));
      ctx.lineTo(px(step.x2), px(step.y2));
      ctx.stroke();
      ctx.setLineDash([]);
      return;
    case 'polyline': {
      ctx.save();
      if (step.clip) {
        ctx.beginPath();
        ctx.rect(px(step.clip.x), px(step.clip.y), px(step.clip.w), px(step.clip.h));
        ctx.clip();
      }
      ctx.strokeStyle = step.color;
      ctx.lineWidth = px(step.width);
      ctx.lineJoin = 'round';
      ctx.setLineDash((step.dash ?? []).map(px));
      ctx.beginPath();
      step.points.forEach((p, i) => (i === 0 ? ctx.moveTo(px(p.x), px(p.y)) : ctx.lineTo(px(p.x), px(p.y))));
      if (step.closed) ctx.closePath();
      ctx.stroke();
      ctx.restore();
      return;
    }
    case 'circle':
      ctx.fillStyle = step.fill;
      ctx.beginPath();
      ctx.arc(px(step.x), px(step.y), px(step.r), 0, 2 * Math.PI);
      ctx.fill();
      return;
    case 'rect':
      if (step.fill) {
        ctx.fillStyle = step.fill;
        ctx.fillRect(px(step.x), px(step.y), px(step.w), px(step.h));
      }
      if (step.stroke) {
        ctx.strokeStyle = step.stroke;
        ctx.lineWidth = px(step.width ?? 0.2);
        ctx.strokeRect(px(step.x), px(step.y), px(step.w), px(step.h));
      }
      return;
    case 'picture': {
      const image = await pictureOf(step.svg, px(step.w), px(step.h));
      ctx.drawImage(image, px(step.x), px(step.y), px(step.w), px(step.h));
      return;
    }
  }
}

function jpegOf(canvas: HTMLCanvasElement): Promise<Uint8Array> {
  return new Promise((resolve, reject) =>
    canvas.toBlob(
      (blob) => (blob ? blob.arrayBuffer().then((b) => resolve(new Uint8Array(b)), reject) : reject(new Error('pdf.canvas'))),
      'image/jpeg',
      JPEG_QUALITY,
    ),
  );
}

/**
 * Paints laid-out pages on one canvas, encoding each as it is finished; a
 * layout of more than `limit` pages fails with `tooMany()` before any is painted.
 */
export async function paintPages(
  layout: (measure: MeasureText) => PageStep[][],
  limit = Infinity,
  tooMany: () => Error = () => new Error('pdf.pages'),
): Promise<PdfPage[]> {
  const canvas = document.createElement('canvas');
  canvas.width = Math.round(px(PAGE_WIDTH_MM));
  canvas.height = Math.round(px(PAGE_HEIGHT_MM));
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('pdf.canvas');
  const pages: PdfPage[] = [];
  try {
    const laidOut = layout(canvasMeasure(ctx));
    if (laidOut.length > limit) throw tooMany();
    for (const steps of laidOut) {
      ctx.fillStyle = '#ffffff';
      ctx.fillRect(0, 0, canvas.width, canvas.height);
      for (const step of steps) await drawStep(ctx, step);
      pages.push({
        jpeg: await jpegOf(canvas),
        pixelWidth: canvas.width,
        pixelHeight: canvas.height,
        widthPt: PAGE_WIDTH_MM * POINTS_PER_MM,
        heightPt: PAGE_HEIGHT_MM * POINTS_PER_MM,
      });
    }
  } finally {
    // The page process keeps a canvas's pixels until its size drops to nothing.
    canvas.width = 0;
    canvas.height = 0;
  }
  return pages;
}

export function paintWorksheetPages(input: WorksheetPageInput, texts: WorksheetTexts = pageTexts(), limit?: number, tooMany?: () => Error): Promise<PdfPage[]> {
  return paintPages((measure) => layoutWorksheet(input, texts, measure), limit, tooMany);
}

export async function paintWorksheetPdf(input: WorksheetPageInput, texts?: WorksheetTexts): Promise<Uint8Array> {
  return writePdf(await paintWorksheetPages(input, texts));
}
