import { beforeAll, describe, expect, it } from 'vitest';
import type { Stitch } from '../document/model';
import { loadTestEngine } from '../document/testing/engine';
import { EngineError } from './reply';
import { blockReshaping, type BlockReshaping, type ReshapingBinding } from './stitchBlocks';

let binding: ReshapingBinding;
let reshaping: BlockReshaping;
beforeAll(async () => {
  binding = (await loadTestEngine()) as unknown as ReshapingBinding;
  reshaping = blockReshaping(binding);
});

const st = (x: number, y: number, cmd: Stitch['cmd'] = 'stitch'): Stitch => ({ x, y, cmd });

describe('stitch blocks through the engine', () => {
  it('re-spaces a stitch stretched to 12 mm into three of 4 mm, keeping the jump and trim in place', () => {
    const block = [st(0, 0, 'jump'), st(0, 0), st(4, 0), st(4, 0, 'trim')];
    const stretched = reshaping.scaleStitches(block, 3, 1, { x: 0, y: 0 });
    expect(reshaping.longestStitch(stretched)).toBeCloseTo(12);
    const sewable = reshaping.respaceStitches(stretched, { maxLen: 5, minLen: 0.6, devTol: 0.2 });
    expect(sewable.map((s) => [s.cmd, +s.x.toFixed(6)])).toEqual([
      ['jump', 0],
      ['stitch', 0],
      ['stitch', 4],
      ['stitch', 8],
      ['stitch', 12],
      ['trim', 12],
    ]);
  });

  it('unpacks a fill outline ring by ring and a spine point by point', () => {
    const rows: Stitch[] = [];
    for (let r = 0; r <= 50; r++) for (let t = 0; t <= 20; t += 2) rows.push(st(r % 2 ? 20 - t : t, r * 0.4));
    const fill = reshaping.detectFill(rows)!;
    expect(fill.boundary.length).toBeGreaterThan(0);
    expect(fill.boundary[0]!.every((p) => p.x > -0.5 && p.x < 20.5 && p.y > -0.5 && p.y < 20.5)).toBe(true);
    const there = Array.from({ length: 11 }, (_, i) => ({ x: 2 * i, y: 0 }));
    const spine = reshaping.detectSpine([...there, ...there.slice(0, -1).reverse(), ...there.slice(1)])!;
    expect(spine.spine).toHaveLength(11);
    expect(spine.multiplier).toBeCloseTo(31 / 11);
    expect(reshaping.detectFill(rows.slice(0, 7))).toBeNull();
  });

  it('answers arrays that do not pair up with "arrays.invalid"', () => {
    expect(binding.detectFill(new Float64Array(3), new Uint8Array(1))).toMatchObject({ ok: false, code: 'arrays.invalid' });
    expect(binding.respaceStitches(new Float64Array(4), new Uint8Array(1), 5, 0.6, 0.2)).toMatchObject({ ok: false, code: 'arrays.invalid' });
    expect(binding.detectSpine(new Float64Array(13))).toMatchObject({ ok: false, code: 'arrays.invalid' });
    expect(() => blockReshaping({ ...binding, longestStitch: () => ({ ok: false, code: 'arrays.invalid', detail: 'odd' }) }).longestStitch([])).toThrow(
      EngineError,
    );
  });
});
