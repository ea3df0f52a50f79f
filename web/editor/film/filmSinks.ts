// Where an encoded film goes while it is written: the memory sink keeps the
// pieces in the page (at most 128 MiB) and joins them at the end; the native
// sink streams them to the native recording store, piece by numbered piece.
// Both answer the finished film, or fail with one of the recorder's codes.
//
//   const sink = memorySink('rose-film.mp4', 'video/mp4');
//   await sink.append(piece, 0);             // in order, from 0
//   const film = await sink.finish();         // { filename, mime, bytes }
import { invoke, RawRequest } from '../../platform/ipc';

/** A failure of the recording; its message is the code ("recorder-…" or "film-…"). */
export class FilmError extends Error {
  constructor(readonly code: string) {
    super(code);
    this.name = 'FilmError';
  }
}

export interface FilmResult {
  readonly filename: string;
  readonly mime: string;
  /** The film's bytes; empty when the native store holds them. */
  readonly bytes: Uint8Array;
  /** The native recording's id. */
  readonly nativeFileId?: string;
}

export interface FilmSink {
  append(chunk: Uint8Array, sequence: number): Promise<void>;
  /** Overwrites bytes already appended (a muxer going back to a header); not every sink can. */
  readonly patch?: (position: number, data: Uint8Array) => void;
  finish(): Promise<FilmResult>;
  discard(): Promise<void>;
}

export const MEMORY_SINK_LIMIT = 128 * 1024 * 1024;

/** The in-memory sink: the pieces in order, refused past 128 MiB in all. */
export function memorySink(filename: string, mime: string): FilmSink {
  let pieces: Uint8Array[] = [];
  let size = 0;
  return {
    async append(chunk, sequence) {
      if (sequence !== pieces.length) throw new FilmError('recorder-failed');
      if (size + chunk.byteLength > MEMORY_SINK_LIMIT) throw new FilmError('recorder-memory-limit');
      pieces.push(chunk);
      size += chunk.byteLength;
    },
    patch(position, data) {
      let start = 0;
      for (const piece of pieces) {
        const end = start + piece.byteLength;
        const from = Math.max(position, start);
        const to = Math.min(position + data.byteLength, end);
        if (from < to) piece.set(data.subarray(from - position, to - position), from - start);
        start = end;
      }
    },
    async finish() {
      if (size === 0) throw new FilmError('recorder-empty');
      const bytes = new Uint8Array(size);
      let at = 0;
      for (const piece of pieces) {
        bytes.set(piece, at);
        at += piece.byteLength;
      }
      pieces = [];
      return { filename, mime, bytes };
    },
    async discard() {
      pieces = [];
      size = 0;
    },
  };
}

type Invoke = typeof invoke;

/** The native sink: film_begin on the first piece, then film_chunk per piece, film_finish and film_discard. */
export function nativeSink(filename: string, mime: string, call: Invoke = invoke): FilmSink {
  let id: string | null = null;
  return {
    async append(chunk, sequence) {
      id ??= await call<string>('film_begin', { name: filename });
      const body = new RawRequest(chunk as Uint8Array<ArrayBuffer>, {
        'Content-Type': 'application/octet-stream',
        'x-film-id': id,
        'x-film-sequence': String(sequence),
      });
      await call('film_chunk', body);
    },
    async finish() {
      if (id === null) throw new FilmError('recorder-empty');
      const done = await call<{ id: string; mime: string }>('film_finish', { id });
      return { filename, mime: done.mime || mime, bytes: new Uint8Array(0), nativeFileId: done.id };
    },
    async discard() {
      if (id !== null) await call('film_discard', { id }).catch(() => undefined);
    },
  };
}
