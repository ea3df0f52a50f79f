import { describe, expect, it } from 'vitest';
import type { DesignObject } from '../../document/model';
import { lcg, swatchTile, tilePixels, tintOf } from './fabrics';

interface Call {
  readonly name: string;
  readonly args: readonly unknown[];
}

/** A document whose canvases record every call made on their 2D context. */
function recordingDocument() {
  const tiles: { calls: Call[] }[] = [];
  const doc = {
    createElement: () => {
      const calls: Call[] = [];
      tiles.push({ calls });
      // A colour stop refuses what a canvas refuses: anything but a CSS hex colour here.
      const gradient = {
        addColorStop: (_: number, color: string) => {
          if (!/^#([0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i.test(color)) throw new SyntaxError(`not a colour: ${color}`);
        },
      };
      const ctx = new Proxy({} as Record<string, unknown>, {
        get: (target, name) =>
          name in target
            ? target[name as string]
            : (...args: unknown[]) => {
                calls.push({ name: String(name), args });
                return gradient;
              },
        set: (target, name, value) => ((target[name as string] = value), true),
      });
      return { width: 0, height: 0, getContext: () => ctx };
    },
  } as unknown as Document;
  return { doc, tiles };
}

const square = (id: string, params: Record<string, unknown>, closed = true): DesignObject =>
  ({
    id,
    name: id,
    colorId: 'c',
    visible: true,
    locked: false,
    params,
    path: {
      subpaths: [
        {
          closed,
          anchors: [
            [0, 0],
            [5, 0],
            [5, 5],
          ].map(([x, y]) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false })),
        },
      ],
    },
  }) as unknown as DesignObject;

describe('fabric swatches', () => {
  it('draw from the linear congruential sequence modulo 2^32', () => {
    const next = lcg(32465);
    let state = 32465n;
    for (let i = 0; i < 1000; i++) {
      state = (state * 1664525n + 1013904223n) % 2n ** 32n;
      expect(next()).toBe(Number(state) / 2 ** 32);
    }
  });

  it.each([
    ['teddy', 4, 1, 64],
    ['waffle', 4, 1, 32],
    ['smooth', 4, 2, 32],
    ['felt', 40, 2, 240],
    ['teddy', 40, 2, 512],
  ])('a %s tile at %d px/mm and ratio %d is %d px', (fabric, pxPerMm, dpr, px) => {
    expect(tilePixels(fabric, pxPerMm, dpr)).toBe(px);
  });

  it('lay the same seeded teddy at every tile size, each blob repeated in the 3 x 3 tiles so the tile wraps', () => {
    const { doc, tiles } = recordingDocument();
    swatchTile('teddy', '#a08060', 64, doc);
    swatchTile('teddy', '#a08060', 128, doc);
    const arcs = tiles.map((t) => t.calls.filter((c) => c.name === 'arc').map((c) => c.args.slice(0, 3) as number[]));
    expect(arcs[0]!.length).toBe((26 + 90 + 220) * 9);
    expect(arcs[1]!.map((a) => a.map((v) => v / 2))).toEqual(arcs[0]);
    const first = arcs[0]!.slice(0, 9);
    const offsets = first.map(([x, y]) => [Math.round(x! - first[4]![0]!), Math.round(y! - first[4]![1]!)]);
    expect(offsets).toEqual([-64, 0, 64].flatMap((dy) => [-64, 0, 64].map((dx) => [dx, dy])));
  });

  it('keep the 24 most recently used tiles', () => {
    const { doc, tiles } = recordingDocument();
    for (let i = 0; i < 24; i++) swatchTile('waffle', '#102030', 40 + i, doc);
    swatchTile('waffle', '#102030', 40, doc);
    swatchTile('waffle', '#102030', 100, doc);
    expect(tiles.length).toBe(25);
    swatchTile('waffle', '#102030', 40, doc);
    swatchTile('waffle', '#102030', 41, doc);
    expect(tiles.length).toBe(26);
  });
});

describe('tints under the stitches', () => {
  it.each([
    ['an appliqué in its fabric colour', square('a', { mode: 'applique', fabricHex: '#d7a5c9', fabric: 'tint' }), { color: '#d7a5c9', alpha: 0.55 }],
    ['a fill in its thread', square('f', { mode: 'fill' }), { color: '#123456', alpha: 0.14 }],
    ['a closed satin in its thread', square('s', { mode: 'satin' }), { color: '#123456', alpha: 0.14 }],
    ['no open satin', square('o', { mode: 'satin' }, false), null],
    ['no running line', square('r', { mode: 'running' }), null],
  ])('%s', (_, object, tint) => {
    expect(tintOf(object, [{ id: 'c', hex: '#123456', name: 'C' }])).toEqual(tint);
  });
});

// A teddy appliqué with the fabric "#fff" (which the model accepts) threw
// on every frame, and the stitch canvas stayed blank.
describe('fabric colours that are not six hex digits', () => {
  it.each([
    ['#fff', '#ffffff'],
    ['#A0b', '#aa00bb'],
    ['velvet', '#c4b8a8'],
    ['', '#c4b8a8'],
  ])('%s paints every swatch, in %s', (fabricHex, color) => {
    const { doc } = recordingDocument();
    for (const fabric of ['teddy', 'waffle', 'smooth']) {
      const tint = tintOf(square('a', { mode: 'applique', fabricHex, fabric }), []);
      expect(tint?.color).toBe(color);
      expect(() => swatchTile(fabric, tint!.color, 48, doc)).not.toThrow();
    }
  });
});
