// Getting a picture ready for the dialog under memory limits: its size is
// read from the file's header before anything is decoded (refusing
// pictures beyond the pixel limits), the webview decodes it already scaled
// to the working size, and the copy kept as a backdrop is the original file
// when it is small enough, else a PNG at the working limit. All of it runs
// on one serial queue, one picture at a time, and honours cancellation.
//
//   const prepared = await preparePicture(engine, file, signal);
//   const pixels = await picturePixels(prepared.blob, 1200, signal);
import { readImageDimensions, type ImportEngine, type Picture } from '../engine/imports';
import { WORKING_LIMIT_PX } from './imageOptions';

/** The largest picture file kept as a backdrop. */
export const STORED_LIMIT_BYTES = 32 * 1024 * 1024;

export interface PreparedPicture {
  /** The picture to show, decode and keep: the original, or a PNG at the working limit. */
  readonly blob: Blob;
  readonly width: number;
  readonly height: number;
  /** The picture as it stands upright in the file. */
  readonly sourceWidth: number;
  readonly sourceHeight: number;
}

let queue: Promise<unknown> = Promise.resolve();

/** Runs `work` after every earlier preparation has settled. */
function serially<T>(work: () => Promise<T>, signal?: AbortSignal): Promise<T> {
  const run = queue.then(() => {
    signal?.throwIfAborted();
    return work();
  });
  queue = run.catch(() => undefined);
  return run;
}

const fitted = (width: number, height: number, longest: number) => {
  const k = Math.min(1, longest / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * k)), height: Math.max(1, Math.round(height * k)) };
};

async function decodeBitmap(blob: Blob, size: { width: number; height: number }): Promise<ImageBitmap> {
  try {
    return await createImageBitmap(blob, { resizeWidth: size.width, resizeHeight: size.height, resizeQuality: 'high', imageOrientation: 'from-image' });
  } catch (error) {
    if (error instanceof RangeError || (error instanceof DOMException && error.name === 'QuotaExceededError')) throw new Error('image-memory-limit');
    throw new Error('image-decode-failed');
  }
}

function canvasOf(bitmap: ImageBitmap): OffscreenCanvasRenderingContext2D {
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (!context) throw new Error('image-memory-limit');
  context.drawImage(bitmap, 0, 0);
  return context;
}

async function readBytes(file: Blob): Promise<Uint8Array> {
  try {
    return new Uint8Array(await file.arrayBuffer());
  } catch {
    throw new Error('image-read-failed');
  }
}

/** Reads the picture's size, refuses what is too large, and makes the copy the dialog shows and keeps. */
export function preparePicture(engine: ImportEngine, file: Blob, signal?: AbortSignal): Promise<PreparedPicture> {
  return serially(async () => {
    const bytes = await readBytes(file);
    const source = readImageDimensions(engine, bytes);
    const size = fitted(source.width, source.height, WORKING_LIMIT_PX);
    if (size.width === source.width && size.height === source.height && file.size <= STORED_LIMIT_BYTES)
      return { blob: file, ...size, sourceWidth: source.width, sourceHeight: source.height };
    signal?.throwIfAborted();
    const bitmap = await decodeBitmap(file, size);
    try {
      const canvas = canvasOf(bitmap).canvas;
      const png = await canvas.convertToBlob({ type: 'image/png' });
      if (png.size > STORED_LIMIT_BYTES) throw new Error('image-memory-limit');
      return { blob: png, ...size, sourceWidth: source.width, sourceHeight: source.height };
    } finally {
      bitmap.close();
    }
  }, signal);
}

/** The picture's RGBA pixels with its longest side at most `longest`. */
export function picturePixels(prepared: PreparedPicture, longest: number, signal?: AbortSignal): Promise<Picture> {
  return serially(async () => {
    const bitmap = await decodeBitmap(prepared.blob, fitted(prepared.width, prepared.height, longest));
    try {
      signal?.throwIfAborted();
      const data = canvasOf(bitmap).getImageData(0, 0, bitmap.width, bitmap.height).data;
      return { width: bitmap.width, height: bitmap.height, data: new Uint8Array(data.buffer, data.byteOffset, data.byteLength) };
    } finally {
      bitmap.close();
    }
  }, signal);
}

/** The picture as a data URL, for the backdrop record. */
export function pictureDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(new Error('image-read-failed'));
    reader.readAsDataURL(blob);
  });
}
