// The native film encoder, for a page whose own video encoder offers no
// codec: each frame's pixels (RGBA, as the canvas holds them) go to the
// native side, which encodes and muxes the film (H.264 in MP4, else VP9 or
// VP8 in WebM, whichever it has) and answers the file's bytes at the end.
// A frame held at a stop travels without its pixels.
//
//   const film = await beginNativeFilm('rose-film', 1080, 540);   // film.name "rose-film.mp4"
//   await film.frame(0, pixels); await film.frame(1, null);       // the second holds the first
//   const bytes = await film.finish();                            // or film.discard()
import { invoke, RawRequest } from '../../platform/ipc';
import { isShell, isTablet } from '../../platform/platform';

/** Whether the native side can encode a film: the desktop shell. */
export const nativeFilmOffered = () => isShell() && !isTablet();

export interface NativeFilm {
  /** "<stem>.mp4" or "<stem>.webm", as the native side chose. */
  readonly name: string;
  readonly mime: string;
  /** Frame `k`: its pixels, or null for the frame before again. */
  frame(k: number, pixels: Uint8ClampedArray | null): Promise<void>;
  /** The film's bytes; the native side keeps nothing afterwards. */
  finish(): Promise<Uint8Array>;
  discard(): Promise<void>;
}

type Invoke = typeof invoke;

/** Starts a film of `width` x `height` pixels; fails with the native side's code ("recorder-unavailable" without an encoder). */
export async function beginNativeFilm(stem: string, width: number, height: number, call: Invoke = invoke): Promise<NativeFilm> {
  const { id, name, mime } = await call<{ id: string; name: string; mime: string }>('film_encode_begin', { stem, width, height });
  return {
    name,
    mime,
    async frame(k, pixels) {
      const headers = { 'Content-Type': 'application/octet-stream', 'x-film-id': id, 'x-film-sequence': String(k) };
      const body = pixels ? new Uint8Array(pixels.buffer as ArrayBuffer, pixels.byteOffset, pixels.byteLength) : new Uint8Array(0);
      await call('film_encode_frame', new RawRequest(body, headers));
    },
    finish: () => call<Uint8Array>('film_encode_finish', { id }),
    async discard() {
      await call('film_encode_discard', { id }).catch(() => undefined);
    },
  };
}
