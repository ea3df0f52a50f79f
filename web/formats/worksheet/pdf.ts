// A PDF 1.4 file of pages that are each one JPEG picture: the catalogue, the
// page tree, and per page its page object, a content stream that draws the
// picture over the whole page and the picture itself, with the
// cross-reference table of every object's byte offset.
//
//   const bytes = writePdf([{ jpeg, pixelWidth: 1654, pixelHeight: 2339, widthPt: 595.28, heightPt: 841.89 }]);
export interface PdfPage {
  jpeg: Uint8Array;
  pixelWidth: number;
  pixelHeight: number;
  widthPt: number;
  heightPt: number;
}

export class PdfError extends Error {}

const ascii = new TextEncoder();

export function writePdf(pages: readonly PdfPage[]): Uint8Array {
  if (pages.length === 0) throw new PdfError('pdf: no pages');
  const chunks: Uint8Array[] = [];
  const offsets: number[] = [];
  let length = 0;
  const put = (part: string | Uint8Array) => {
    const bytes = typeof part === 'string' ? ascii.encode(part) : part;
    chunks.push(bytes);
    length += bytes.length;
  };
  const object = (...body: (string | Uint8Array)[]) => {
    offsets.push(length);
    put(`${offsets.length} 0 obj\n`);
    for (const part of body) put(part);
    put('\nendobj\n');
  };

  // The second line's high bytes mark the file as binary to programs that guess.
  put('%PDF-1.4\n%âãÏÓ\n');
  object('<< /Type /Catalog /Pages 2 0 R >>');
  const kids = pages.map((_, j) => `${3 + 3 * j} 0 R`).join(' ');
  object(`<< /Type /Pages /Kids [${kids}] /Count ${pages.length} >>`);
  pages.forEach((page, j) => {
    const w = page.widthPt.toFixed(2);
    const h = page.heightPt.toFixed(2);
    object(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${w} ${h}] /Resources << /XObject << /Im0 ${5 + 3 * j} 0 R >> >> /Contents ${4 + 3 * j} 0 R >>`);
    const content = `q\n${w} 0 0 ${h} 0 0 cm\n/Im0 Do\nQ\n`;
    object(`<< /Length ${ascii.encode(content).length} >>\nstream\n${content}endstream`);
    object(
      `<< /Type /XObject /Subtype /Image /Width ${page.pixelWidth} /Height ${page.pixelHeight} /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length ${page.jpeg.length} >>\nstream\n`,
      page.jpeg,
      '\nendstream',
    );
  });

  const xref = length;
  const count = offsets.length + 1;
  put(`xref\n0 ${count}\n0000000000 65535 f \n`);
  put(offsets.map((offset) => `${String(offset).padStart(10, '0')} 00000 n \n`).join(''));
  put(`trailer\n<< /Size ${count} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`);

  const out = new Uint8Array(length);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}
