import { describe, expect, it } from 'vitest';
import { RawRequest } from '../../platform/ipc';
import { beginNativeFilm } from './nativeFilm';

describe('the native film encoder', () => {
  it('sends each frame as raw pixels with its number, a held frame without them, and answers the film', async () => {
    const calls: [string, unknown][] = [];
    const call = (async (command: string, args: unknown) => {
      calls.push([command, args]);
      if (command === 'film_encode_begin') return { id: 'f1', name: 'rose-film.webm', mime: 'video/webm' };
      if (command === 'film_encode_finish') return new Uint8Array([0x1a, 0x45, 0xdf, 0xa3]);
      return null;
    }) as typeof import('../../platform/ipc').invoke;
    const film = await beginNativeFilm('rose-film', 4, 2, call);
    expect([film.name, film.mime]).toEqual(['rose-film.webm', 'video/webm']);
    const pixels = new Uint8ClampedArray(4 * 2 * 4).fill(7);
    await film.frame(0, pixels);
    await film.frame(1, null);
    expect(await film.finish()).toEqual(new Uint8Array([0x1a, 0x45, 0xdf, 0xa3]));
    await film.discard();

    expect(calls[0]).toEqual(['film_encode_begin', { stem: 'rose-film', width: 4, height: 2 }]);
    const frames = calls.filter(([c]) => c === 'film_encode_frame').map(([, r]) => r as RawRequest);
    expect(frames.map((r) => [r.headers['x-film-id'], r.headers['x-film-sequence'], (r.body as Uint8Array).byteLength])).toEqual([
      ['f1', '0', 32],
      ['f1', '1', 0],
    ]);
    expect(frames[0]!.headers['Content-Type']).toBe('application/octet-stream');
    expect(calls.slice(-2)).toEqual([
      ['film_encode_finish', { id: 'f1' }],
      ['film_encode_discard', { id: 'f1' }],
    ]);
  });
});
