// The starter stitch font shipped with the page (Tessaline Block, a library
// backup), read for the library's first load. The backup is the product's
// own file: its one deflated JSON entry is inflated by the page's
// decompression stream, which is much faster than a general font-pack
// import, and the library checks every font it takes anyway.
//
//   const fonts = await starterFonts();
import type { StitchFont } from '../document/model';
import starterUrl from '../../engine/fonts/starter/Tessaline-Block-fonts.zip?url';

const LOCAL_HEADER = 0x04034b50;
const DEFLATE = 8;

/** The fonts of a backup archive whose first entry is the deflated library JSON; throws for anything else. */
export async function backupFonts(zip: Uint8Array): Promise<StitchFont[]> {
  const view = new DataView(zip.buffer, zip.byteOffset, zip.byteLength);
  if (zip.length < 30 || view.getUint32(0, true) !== LOCAL_HEADER || view.getUint16(8, true) !== DEFLATE) throw new Error('not a font backup');
  const size = view.getUint32(18, true);
  const start = 30 + view.getUint16(26, true) + view.getUint16(28, true);
  if (start + size > zip.length) throw new Error('not a font backup');
  const stream = new Blob([zip.slice(start, start + size)]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
  const value = JSON.parse(await new Response(stream).text()) as { kind?: unknown; version?: unknown; fonts?: unknown };
  if (value.kind !== 'tessa-line-font-library' || value.version !== 1 || !Array.isArray(value.fonts)) throw new Error('not a font backup');
  return value.fonts as StitchFont[];
}

export async function starterFonts(): Promise<StitchFont[]> {
  const answer = await fetch(starterUrl);
  if (!answer.ok) throw new Error(`starter fonts: ${answer.status}`);
  return backupFonts(new Uint8Array(await answer.arrayBuffer()));
}
